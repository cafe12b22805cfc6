#include "framework/exception.h"
#include "framework/forms.h"
#include "platform/instance_lock.h"
#include "platform/program_folder.h"
#include "writer/dialog_form.h"

#include <QApplication>

namespace {

// Another write of this program folder runs, or its lock cannot be taken: as Sonvale's start.
constexpr int kExitNotStarted = 1;

} // namespace

// Trelvik takes no arguments: everything comes from section WORK of main.ini beside it.
int main(int argc, char** argv) {
    // Standard output and error may be closed, or the pipe nobody reads that the writer's copy
    // has filled.
    sv::PrepareProgramOutputs();
    // One write per program folder, whoever runs it: two would share its main.ini, its tmp2 and
    // perhaps the drive. A second one ends before it reads or touches anything.
    const std::string folder = sv::platform::ProgramFolder();
    std::string why;
    std::unique_ptr<sv::platform::InstanceLock> lock =
        sv::platform::InstanceLock::AcquireFolder(folder, &why);
    if (!lock && why.empty()) return kExitNotStarted;
    const bool locked = lock != nullptr;
    QApplication qt(argc, argv);
    sv::InitFramework();
    sv::Application->SetTitle("Trelvik");
    sv::writer::TFmDialog* FmDialog = nullptr;
    if (!locked) {
        sv::Application->ShowException(sv::Exception("書込みの二重実行を防ぐためにフォルダ " +
                                                     folder +
                                                     " をロックできません。中止します。\n" + why));
    } else {
        try {
            sv::Application->Initialize();
            FmDialog = new sv::writer::TFmDialog(sv::Application, folder, std::move(lock));
            sv::Application->RegisterForm(FmDialog);
            sv::Application->Run();
        } catch (...) {
            sv::Application->HandleException(sv::Application);
        }
    }
    sv::FreeAndNil(FmDialog);
    sv::DoneFramework();
    return locked ? 0 : kExitNotStarted;
}
