/*
 * Connects the framework's forms, screen and application objects to Qt widgets and to the Qt event
 * loop. A top-level TForm puts its client widget inside a FormWindow, which passes close, move,
 * resize, state and activation events back to the form. The form's framework bounds include the
 * frame, caption and menu sizes, and ApplyWindow and WindowMovedOrResized convert between those
 * bounds and the Qt geometry. The syncing_ flag stops the two directions from feeding each other.
 * TScreen keeps the list of live forms, which each TForm adds itself to and removes itself from,
 * and it answers questions about screen size and reachability. TApplication runs its own loop
 * through HandleMessage, does idle work when the event dispatcher is about to block, and uses a
 * serial counter to cancel hint timers that are still pending. InitFramework creates the two
 * globals once a QCoreApplication exists, and DoneFramework deletes them.
 */
#include "framework/forms.h"

#include "framework/canvas.h"
#include "framework/dialogs.h"
#include "framework/host_widget.h"
#include "framework/menus.h"
#include "platform/instance_lock.h"
#include "platform/process.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace sv {

// These globals are created by InitFramework and deleted by DoneFramework. Several uses below
// check them for null so that they can run without them.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// The top-level window of a form: a menu bar above the form's client widget.
class FormWindow : public QWidget {
public:
    // The window carries its form's pointer under the "svControl" property. Detach clears that
    // property before the window is deleted, so nothing can read a freed form through it.
    explicit FormWindow(TForm* form) : form_(form) {
        setProperty("svControl", QVariant::fromValue(static_cast<void*>(form)));
    }
    // DestroyWidget calls this before deleteLater, so any events that arrive before the deletion
    // no longer reach the form.
    void Detach() {
        form_ = nullptr;
        setProperty("svControl", QVariant());
    }

protected:
    // The window never closes on its own. The request goes as WM_CLOSE to TForm::Close, which uses
    // CloseQuery and OnClose to choose between hiding, minimizing, freeing or terminating.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (form_) form_->WindowCloseRequested();
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        if (form_) form_->WindowMovedOrResized();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (form_) form_->WindowMovedOrResized();
    }
    // Activation passes isActiveWindow(), so the single method WindowActivated serves both
    // OnActivate and OnDeactivate.
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (form_ && e->type() == QEvent::WindowStateChange) form_->WindowStateChanged();
        if (form_ && e->type() == QEvent::ActivationChange)
            form_->WindowActivated(isActiveWindow());
    }

private:
    TForm* form_;
};

// ---- TForm -------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TCustomControl(owner) {
    controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                  csDoubleClicks};
    color_ = clBtnFace;
    parentFont_ = false;
    TControl::SetVisible(false);
    // The default outer size is the client size plus two frames and a caption. For a top-level
    // form with a border and no menu, ClientRect therefore gives 320x240.
    TControl::SetBounds(0, 0, 320 + 2 * kFormFrame, 240 + 2 * kFormFrame + kFormCaption);
    // Registering here lets ActiveForm, Minimize and Restore find this form. The destructor
    // removes it again.
    if (Screen) Screen->forms_.push_back(this);
}

// Exceptions thrown by OnDestroy are handed to the application rather than leaving the destructor,
// because a destructor is implicitly noexcept and an escaping exception would terminate the
// program.
TForm::~TForm() {
    BeginDestruction();
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            if (Application) Application->HandleException(this);
        }
    }
    if (Screen) {
        auto& v = Screen->forms_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    if (widget_) DestroyWidget();
}

// Only a top-level form whose style is not bsNone has a frame or a caption. For an embedded form,
// the client size equals the outer size.
int TForm::FrameSize() const {
    return TopLevel() && borderStyle_ != bsNone ? kFormFrame : 0;
}
int TForm::CaptionSize() const {
    return TopLevel() && borderStyle_ != bsNone ? kFormCaption : 0;
}
int TForm::MenuSize() const {
    return TopLevel() && menu_ ? kFormMenuBar : 0;
}

// A position counts as reachable when a strip as wide as the form and as high as its frame plus
// caption lies on some screen area. With no Screen, every position counts as reachable.
bool TForm::ReachableAt(int left, int top) const {
    return !Screen || Screen->Reachable(left, top, Width(), FrameSize() + CaptionSize());
}

// For example, an outer size of 320+2*kFormFrame by 240+2*kFormFrame+kFormCaption gives a client
// area of 320x240, and a menu takes a further kFormMenuBar off the height. The clamp at 0 keeps a
// very small form from reporting a negative size.
TRect TForm::ClientRect() const {
    int f = FrameSize();
    return Rect(0, 0, std::max(0, Width() - 2 * f),
                std::max(0, Height() - 2 * f - CaptionSize() - MenuSize()));
}

void TForm::SetClientWidth(int w) {
    SetWidth(w + 2 * FrameSize());
}
void TForm::SetClientHeight(int h) {
    SetHeight(h + 2 * FrameSize() + CaptionSize() + MenuSize());
}

// Once the window exists, Qt supplies the real on-screen position, which includes the window
// system's actual decorations. Before that, the position is estimated from the framework's
// constants.
TPoint TForm::ClientOrigin() const {
    if (!TopLevel()) return TCustomControl::ClientOrigin();
    if (widget_ && window_) {
        QPoint p = widget_->mapToGlobal(QPoint(0, 0));
        return Point(p.x(), p.y());
    }
    return Point(Left() + FrameSize(), Top() + FrameSize() + CaptionSize() + MenuSize());
}

bool TForm::Showing() const {
    if (!Visible()) return false;
    if (!TopLevel()) return Parent()->Showing();
    return window_ && window_->isVisible();
}

// The Qt side is skipped while syncing_ is set, which means ApplyWindow or WindowMovedOrResized is
// already carrying geometry in one direction.
void TForm::SetBounds(int left, int top, int width, int height) {
    TCustomControl::SetBounds(left, top, width, height);
    if (!syncing_) ApplyWindow();
}

// Framework bounds are pushed onto Qt here. An embedded form only places its client widget. A
// top-level window is sized to the client area plus the menu bar's own height hint, with the menu
// bar on top and the client widget below it. The frame and caption are left to the window system.
void TForm::ApplyWindow() {
    if (!widget_) return;
    if (!TopLevel()) {
        ApplyWidgetGeometry();
        return;
    }
    if (!window_) return;
    syncing_ = true;
    int cw = ClientWidth(), ch = ClientHeight();
    int mh = menuBar_ ? menuBar_->sizeHint().height() : 0;
    widget_->setGeometry(0, mh, cw, ch);
    if (menuBar_) menuBar_->setGeometry(0, 0, cw, mh);
    // Every border style except bsSizeable gets a fixed size, so the user cannot resize those
    // windows.
    bool fixed = borderStyle_ == bsSingle || borderStyle_ == bsDialog ||
                 borderStyle_ == bsToolWindow || borderStyle_ == bsNone;
    if (fixed)
        window_->setFixedSize(cw, ch + mh);
    else {
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window_->resize(cw, ch + mh);
    }
    // Window systems keep positions in 16 bits; a hand-edited far-off position must not overflow.
    window_->move(std::clamp(Left(), -32768, 32767), std::clamp(Top(), -32768, 32767));
    syncing_ = false;
}

// This is the reverse of ApplyWindow. Qt's window size excludes the decorations and includes the
// real menu bar, so the frame and caption are added back and the menu bar is replaced by
// MenuSize(). ApplyWindow sets the window width to Width()-2*FrameSize(), so reading it back here
// gives the same Width().
void TForm::WindowMovedOrResized() {
    if (syncing_ || !window_) return;
    syncing_ = true;
    // pos() is what move() sets, so the framework's Left and Top read back what they set.
    QPoint fg = window_->pos();
    int mh = menuBar_ ? menuBar_->height() : 0;
    int w = window_->width() + 2 * FrameSize();
    int h = window_->height() - mh + 2 * FrameSize() + CaptionSize() + MenuSize();
    TCustomControl::SetBounds(fg.x(), fg.y(), w, h);
    if (widget_) widget_->setGeometry(0, mh, ClientWidth(), ClientHeight());
    if (menuBar_) menuBar_->setGeometry(0, 0, window_->width(), mh);
    syncing_ = false;
}

void TForm::WindowActivated(bool active) {
    TNotifyEvent& handler = active ? OnActivate : OnDeactivate;
    if (!handler) return;
    try {
        handler(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

// When Qt reports both the minimized and the maximized flags, minimized wins.
void TForm::WindowStateChanged() {
    if (!window_) return;
    Qt::WindowStates s = window_->windowState();
    windowState_ = s & Qt::WindowMinimized   ? wsMinimized
                   : s & Qt::WindowMaximized ? wsMaximized
                                             : wsNormal;
}

TWindowState TForm::WindowState() const {
    return windowState_;
}

// The state is stored even when there is no window yet, and SetVisible applies it after the window
// is shown.
void TForm::SetWindowState(TWindowState s) {
    windowState_ = s;
    if (!window_) return;
    Qt::WindowStates q = s == wsMinimized   ? Qt::WindowMinimized
                         : s == wsMaximized ? Qt::WindowMaximized
                                            : Qt::WindowNoState;
    window_->setWindowState(q);
}

QWidget* TForm::Window() const {
    return window_;
}

// The client widget of a top-level form becomes a child of a new FormWindow. The border icons and
// the menu bar are applied now because both need that window.
QWidget* TForm::CreateWidget() {
    QWidget* client = TCustomControl::CreateWidget();
    if (TopLevel()) {
        window_ = new FormWindow(this);
        window_->setWindowTitle(QString::fromStdString(Caption()));
        client->setParent(window_);
        SetBorderIcons(borderIcons_);
        ApplyMenuBar();
    }
    return client;
}

// The window is detached and hidden at once, but deleteLater postpones its deletion to the event
// loop, so a call coming from one of the window's own event handlers does not delete an object
// that is still running.
void TForm::DestroyWidget() {
    TCustomControl::DestroyWidget();
    menuBar_ = nullptr;
    if (window_) {
        FormWindow* w = window_;
        window_ = nullptr;
        w->Detach();
        w->hide();
        w->deleteLater();
    }
}

// Creating the parent's widget first gives the client widget somewhere to move to.
void TForm::SetParent(TWinControl* parent) {
    if (parent == Parent()) return;
    // The client widget moves as it is, so the controls keep their widgets and state.
    if (widget_ && parent) parent->Handle();
    TCustomControl::SetParent(parent);
    // A form without a widget gets one only if the new parent already has its own widget.
    if (!widget_) {
        if (parent && parent->HandleAllocated()) Handle();
        return;
    }
    if (Parent()) {
        // Embedded: the window waits, hidden, until the form is given back.
        if (window_) window_->hide();
        ApplyWidgetGeometry();
        ApplyWidgetVisibility();
        return;
    }
    // When a form becomes top-level again, it reuses its hidden window or makes a new one, moves
    // the client widget in, and restores the menu and geometry. The window is shown only if the
    // form is visible.
    if (!window_) {
        window_ = new FormWindow(this);
        window_->setWindowTitle(QString::fromStdString(Caption()));
        SetBorderIcons(borderIcons_);
    }
    widget_->setParent(window_);
    ApplyMenuBar();
    ApplyWindow();
    widget_->show();
    if (Visible()) window_->show();
}

// For example, a client area of 300x200 that changes to bsNone gets an outer size of 300x200,
// because the frame and caption drop out. ApplyWindow runs once at the end, after the flags have
// been set.
void TForm::SetBorderStyle(TFormBorderStyle s) {
    if (s == borderStyle_) return;
    int cw = ClientWidth(), ch = ClientHeight();
    borderStyle_ = s;
    // The client area keeps its size; the outer size follows the new border.
    syncing_ = true;
    TCustomControl::SetBounds(Left(), Top(), cw + 2 * FrameSize(),
                              ch + 2 * FrameSize() + CaptionSize() + MenuSize());
    syncing_ = false;
    SetBorderIcons(borderIcons_);
    ApplyWindow();
}

// Qt hides a visible window when its flags change, so the window is shown again afterwards. The
// minimize and maximize buttons require the system menu, and the maximize button appears only on a
// sizeable border.
void TForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    if (!window_) return;
    bool wasVisible = window_->isVisible();
    Qt::WindowFlags f = Qt::Window;
    if (borderStyle_ == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (icons.Contains(biSystemMenu)) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (icons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
            if (icons.Contains(biMaximize) && borderStyle_ == bsSizeable)
                f |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    window_->setWindowFlags(f);
    if (wasVisible) window_->show();
}

void TForm::SetFormStyle(TFormStyle s) {
    if (s == formStyle_) return;
    formStyle_ = s;
    SetBorderIcons(borderIcons_);
}

// FreeNotification makes Notification clear menu_ and remove the menu bar if the menu is destroyed
// before the form. The client height stays the same, so the outer height grows or shrinks by
// MenuSize().
void TForm::SetMenu(TMainMenu* menu) {
    if (menu == menu_) return;
    int ch = ClientHeight();
    menu_ = menu;
    if (menu) menu->FreeNotification(this);
    syncing_ = true;
    // The client area keeps its size when a menu bar comes or goes.
    TCustomControl::SetBounds(Left(), Top(), Width(),
                              ch + 2 * FrameSize() + CaptionSize() + MenuSize());
    syncing_ = false;
    ApplyMenuBar();
    ApplyWindow();
}

void TForm::MenuChanged() {
    ApplyMenuBar();
}

// The menu bar is filled again from the menu on every call. It is deleted when the form has no
// menu.
void TForm::ApplyMenuBar() {
    if (!window_) return;
    if (!menu_) {
        delete menuBar_;
        menuBar_ = nullptr;
        return;
    }
    if (!menuBar_) menuBar_ = new QMenuBar(window_);
    menu_->FillMenuBar(menuBar_);
    menuBar_->show();
}

void TForm::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == menu_) {
        menu_ = nullptr;
        if (menuBar_) {
            delete menuBar_;
            menuBar_ = nullptr;
        }
    }
}

// Showing a form that is already visible only raises it. On the first show, the position is set
// once from position_. For example, a 400x300 form on a 1920x1080 screen is placed at left 760,
// top 390. Without a main form, poMainFormCenter falls back to the screen centre.
void TForm::SetVisible(bool visible) {
    if (visible == Visible()) {
        if (visible && window_ && TopLevel()) window_->raise();
        return;
    }
    if (visible) {
        if (TopLevel() && !positioned_) {
            positioned_ = true;
            int sw = Screen ? Screen->Width() : 0, sh = Screen ? Screen->Height() : 0;
            if (position_ == poScreenCenter || position_ == poDesktopCenter ||
                (position_ == poMainFormCenter && (!Application || !Application->MainForm())))
                TControl::SetBounds(sw / 2 - Width() / 2, sh / 2 - Height() / 2, Width(), Height());
            else if (position_ == poMainFormCenter) {
                TForm* m = Application->MainForm();
                TControl::SetBounds(m->Left() + (m->Width() - Width()) / 2,
                                    m->Top() + (m->Height() - Height()) / 2, Width(), Height());
            }
        }
        // OnShow may free the form. The guarded reference notices that, and the show stops there.
        TGuardedRef<TForm> self(this);
        DoShow();
        if (!self) return;
        TCustomControl::SetVisible(true);
        Handle();
        ApplyWindow();
        if (window_ && TopLevel()) {
            window_->show();
            // A state that was set while the form was hidden is applied once the window is
            // visible.
            if (windowState_ != wsNormal) SetWindowState(windowState_);
        } else if (widget_) {
            widget_->show();
        }
        // Focus goes back to the control remembered in focused_, provided it can still take focus.
        if (TWinControl* c = focused_.Get(); c && c->CanFocus() && c->HandleAllocated())
            c->Handle()->setFocus();
        // The control now under the cursor gets its enter message without waiting for the next
        // idle pass.
        Application->DoMouseIdle();
    } else {
        // Hiding a top-level form hides its window and leaves the client widget as the window's
        // child. An embedded form hides its client widget instead. OnHide runs last.
        TCustomControl::SetVisible(false);
        if (window_ && TopLevel()) window_->hide();
        if (widget_) {
            if (!TopLevel()) widget_->hide();
        }
        DoHide();
    }
}

void TForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

// OnCloseQuery can set `can` to false to veto the close.
bool TForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

// During a modal run, closing only records mrCancel as the result; the queries and OnClose do not
// run here.
void TForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    TGuardedRef<TForm> self(this);
    DoClose(action);
    // OnClose may free the form or set caNone, and either one ends the close.
    if (!self || action == caNone) return;
    // Closing the main form ends the application, whatever action OnClose chose other than caNone.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

// A veto or caNone resets modalResult_ to mrNone and returns false. Any other action is accepted
// without being carried out here.
bool TForm::CloseModal() {
    if (!CloseQuery()) {
        modalResult_ = mrNone;
        return false;
    }
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) {
        modalResult_ = mrNone;
        return false;
    }
    return true;
}

// This runs inside a Qt event handler, so exceptions from the close handlers are passed to
// HandleException instead of propagating.
void TForm::WindowCloseRequested() {
    try {
        Perform(WM_CLOSE);
    } catch (...) {
        Application->HandleException(this);
    }
}

// Deletion is posted to the event loop, so a form can release itself from one of its own handlers.
// If the form has already been freed by then, the guarded reference skips the delete.
void TForm::Release() {
    TGuardedRef<TForm> self(this);
    QTimer::singleShot(0, [self] {
        if (TForm* f = self.Get()) delete f;
    });
}

// A form that is visible and not modal cannot be made modal.
TModalResult TForm::ShowModal() {
    if (Visible() && !modal_) throw Exception("表示中のウィンドウはモーダルにできません");
    return Dialogs().ShowModal(this);
}

void TForm::BringToFront() {
    if (window_) {
        window_->raise();
        window_->activateWindow();
    } else {
        TCustomControl::BringToFront();
    }
}

// The control must belong to this form. On a form that is not showing, the control is only
// remembered, and SetVisible focuses it later.
void TForm::SetActiveControl(TWinControl* control) {
    if (control && !ContainsControl(control))
        throw Exception("コントロールはこのフォームにありません");
    if (Showing() && control && control->CanFocus())
        control->SetFocus();
    else
        focused_ = control;
}

bool TForm::Active() const {
    if (!window_) return Showing();
    return window_->isActiveWindow() || Showing();
}

// Example: focus moves from A to B, both inside panel P. A gets CM_EXIT, but P does not, because P
// contains B. B gets CM_ENTER, and then the change is broadcast. A handler that moves the focus
// somewhere else stops the rest of the sequence.
void TForm::SetFocusedControl(TWinControl* control) {
    TWinControl* old = focused_.Get();
    if (old == control) return;
    focused_ = control;
    // Exits go up the old chain as far as the part both chains share.
    for (TWinControl* c = old; c && c != this && !(control && c->ContainsControl(control));
         c = c->Parent()) {
        TGuardedRef<TWinControl> cref(c);
        c->Perform(CM_EXIT);
        // If an exit handler freed c, its Parent can no longer be read, so the walk stops.
        if (!cref) break;
        if (focused_.Get() != control) return; // a handler moved the focus elsewhere
    }
    if (control) {
        // Enters come down from the shared part to the control.
        std::vector<TWinControl*> chain;
        for (TWinControl* c = control; c && c != this && !(old && c->ContainsControl(old));
             c = c->Parent())
            chain.push_back(c);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->Perform(CM_ENTER);
            if (focused_.Get() != control) return;
        }
    }
    // The newly focused control's pointer travels in LParam, and it is null when focus leaves all
    // controls.
    TMessage m{CM_FOCUSCHANGED, 0, reinterpret_cast<std::intptr_t>(control), 0};
    Broadcast(m);
}

void TForm::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_CANCELMODE:
        if (TWinControl* c = focused_.Get()) c->Perform(CM_CANCELMODE, 0, m.LParam);
        return;
    case CM_TEXTCHANGED:
        if (window_) window_->setWindowTitle(QString::fromStdString(Caption()));
        TCustomControl::Dispatch(m);
        return;
    case WM_CLOSE:
        Close();
        return;
    case WM_NEXTDLGCTL:
        // WParam 0: the next control in the tab order, otherwise the previous one.
        SelectNextControl(m.WParam == 0);
        return;
    case WM_KEYDOWN:
        // Only when no control reports that it handled CM_DIALOGKEY does the key go on to the
        // ordinary key handling.
        if (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) {
            // The default or cancel button answers keys nobody else took.
            TMessage dk{CM_DIALOGKEY, m.WParam, 0, 0};
            Broadcast(dk);
            if (dk.Result) return;
        }
        TCustomControl::Dispatch(m);
        return;
    default:
        TCustomControl::Dispatch(m);
    }
}

// This walks Qt's focus chain from the focused control's widget, or from the form's own widget, in
// the given direction. It skips widgets outside this form, widgets without tab focus, hidden or
// disabled widgets, and widgets with no focusable control. After a full circle with no match, the
// focus stays where it was.
void TForm::SelectNextControl(bool forward) {
    QWidget* window = Handle();
    TWinControl* current = focused_.Get();
    QWidget* from = current && current->HandleAllocated() ? current->Handle() : window;
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain();
         w && w != from; w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!window->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() ||
            !w->isEnabled())
            continue;
        TWinControl* c = FindControl(w);
        if (!c || c == this || !c->CanFocus()) continue;
        c->SetFocus();
        return;
    }
}

void TForm::Paint() {
    if (OnPaint) OnPaint(this);
}

// ---- TScreen -----------------------------------------------------------------------------

int TScreen::Width() const {
    // A positive override replaces the primary screen's width. With no primary screen the result
    // is 0.
    if (overrideW_ > 0) return overrideW_;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    if (overrideH_ > 0) return overrideH_;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// A value of 0 or less turns off that half of the override.
void TScreen::SetSizeOverride(int width, int height) {
    overrideW_ = width;
    overrideH_ = height;
}

// The area override needs both values positive. Each rectangle is given as left, top, right,
// bottom.
std::vector<TRect> TScreen::Areas() const {
    if (overrideW_ > 0 && overrideH_ > 0) return {Rect(0, 0, overrideW_, overrideH_)};
    std::vector<TRect> areas;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect r = s->geometry();
        areas.push_back(Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    }
    return areas;
}

// Example: left 100 and width 400 on a 0..1920 area give across = 500-100 = 400, and 800 >= 400
// passes. Left -300 gives across = 100-0 = 100, and 200 < 400 fails. The strip's top must lie
// inside the area, and top+titleHeight must not pass its bottom.
bool TScreen::Reachable(int left, int top, int width, int titleHeight) const {
    const std::vector<TRect> areas = Areas();
    if (areas.empty()) return true;
    // A stored place may be any int: summed in int, a place near the limit wraps round onto
    // the screen.
    using Wide = std::int64_t;
    const Wide right = Wide{left} + width;
    for (const TRect& area : areas) {
        const Wide across = std::min<Wide>(right, area.Right) - std::max<Wide>(left, area.Left);
        if (top >= area.Top && Wide{top} + titleHeight <= area.Bottom && 2 * across >= width)
            return true;
    }
    return false;
}

TForm* TScreen::ActiveForm() const {
    QWidget* w = QApplication::activeWindow();
    for (TForm* f : forms_)
        if (f->Window() && f->Window() == w) return f;
    return nullptr;
}

// Only one override cursor is in place at a time. The cursor set for the previous value is
// restored before the next one is set, and crDefault sets none.
void TScreen::SetCursor(TCursor c) {
    if (c == cursor_) return;
    if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
    cursor_ = c;
    if (c == crHourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (c == crArrow) QApplication::setOverrideCursor(Qt::ArrowCursor);
    if (c == crCross) QApplication::setOverrideCursor(Qt::CrossCursor);
    if (c == crIBeam) QApplication::setOverrideCursor(Qt::IBeamCursor);
    if (c == crHandPoint) QApplication::setOverrideCursor(Qt::PointingHandCursor);
}

// ---- TApplication ------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    // The title is the caption that ShowException's message boxes use.
    title_ = QCoreApplication::applicationName().toStdString();
    // aboutToBlock fires each time the dispatcher runs out of work and is about to wait, which is
    // what drives Idle. The connection is kept so that the destructor can disconnect it.
    if (auto* d = QAbstractEventDispatcher::instance())
        idleConnection_ = std::make_shared<QMetaObject::Connection>(
            QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] { Idle(); }));
}

TApplication::~TApplication() {
    BeginDestruction();
    if (idleConnection_) QObject::disconnect(*idleConnection_);
}

void TApplication::Initialize() {}

// The first form registered becomes the main form. OnCreate runs at registration.
void TApplication::RegisterForm(TForm* form) {
    if (!mainForm_) mainForm_ = form;
    form->DoCreate();
}

// The loop ends when Terminate's posted call sets terminated_, or when the main form is freed and
// its guarded reference becomes null.
void TApplication::Run() {
    running_ = true;
    TForm* main = mainForm_.Get();
    if (main && showMainForm_ && !terminated_) {
        try {
            main->Show();
        } catch (...) {
            HandleException(main);
        }
    }
    while (!terminated_ && mainForm_) HandleMessage();
    running_ = false;
}

// Objects scheduled with deleteLater are not deleted by processEvents, so DeferredDelete events
// are sent explicitly at the end of each pass.
void TApplication::HandleMessage() {
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    QCoreApplication::sendPostedEvents();
    // A posted event may have ended the loop: then do not block for one more event, but still
    // process what is there, so a wait that runs on after Terminate sees its timers.
    if (d)
        d->processEvents(terminated_ ? QEventLoop::AllEvents
                                     : QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Termination is posted, so the caller returns and carries on. The flag is set only when the event
// loop runs the posted call.
void TApplication::Terminate() {
    // This application ends, not whichever one is current when the posted call runs.
    QTimer::singleShot(0, [self = TGuardedRef<TApplication>(this)] {
        if (TApplication* app = self.Get()) app->terminated_ = true;
    });
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// This must be called from inside a catch block; with no current exception it does nothing. An
// exception not derived from std::exception becomes a runtime_error with a generic message, so
// OnException always receives a std::exception.
void TApplication::HandleException(TObject* sender) {
    std::exception_ptr p = std::current_exception();
    if (!p) return;
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (...) {
        std::runtime_error e("不明な例外が発生しました");
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    }
}

void TApplication::ShowException(const std::exception& e) {
    try {
        Dialogs().MessageBox(e.what(), title_, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Nothing is left to show it with.
    }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return Dialogs().MessageBox(text, caption, flags);
}

// This uses Screen without checking for null, and it covers only forms whose windows are visible.
void TApplication::Minimize() {
    for (TForm* f : Screen->Forms())
        if (f->Window() && f->Window()->isVisible()) f->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
    for (TForm* f : Screen->Forms())
        if (f->Window() && f->Window()->isVisible() && f->WindowState() == wsMinimized)
            f->SetWindowState(wsNormal);
}

// inIdle_ stops re-entry when an idle handler pumps events and the dispatcher blocks again inside
// it.
void TApplication::Idle() {
    if (inIdle_) return;
    inIdle_ = true;
    try {
        DoMouseIdle();
        if (OnIdle) OnIdle(this);
    } catch (...) {
        HandleException(this);
    }
    inIdle_ = false;
}

// This tracks the control under the cursor. While a control holds the capture, the leave and enter
// messages go only to that control. For example, with button A capturing the mouse, moving from A
// to B sends A its leave and B no enter.
void TApplication::DoMouseIdle() {
    TControl* now = FindDragTarget(GetCursorPos(), true);
    if (now && now->ComponentState().Contains(csDesigning)) now = nullptr;
    TControl* capture = GetCaptureControl();
    TControl* before = mouseControl_.Get();
    if (before == now) return;
    CancelHint();
    // While a control holds the capture, only it counts.
    if (before && (!capture || before == capture)) before->Perform(CM_MOUSELEAVE);
    mouseControl_ = now;
    now = mouseControl_.Get(); // the leave handler may have freed it
    if (now && (!capture || now == capture)) now->Perform(CM_MOUSEENTER);
    now = mouseControl_.Get();
    // The hint timer carries the current serial. Any later CancelHint or new schedule raises
    // hintSerial_, so a stale timer does nothing. The timer also first checks that this object is
    // still the global Application.
    if (now && showHint_ && now->ShowHint() && !now->Hint().empty()) {
        int serial = ++hintSerial_;
        TGuardedRef<TControl> target(now);
        QTimer::singleShot(hintPause_, [this, serial, target] {
            if (Application != this || serial != hintSerial_) return;
            if (TControl* c = target.Get(); c && c == mouseControl_.Get()) ActivateHint(c);
        });
    }
}

void TApplication::SetShowHint(bool v) {
    showHint_ = v;
    if (!v) CancelHint();
}

void TApplication::SetHintWindowClass(THintWindowClass make) {
    CancelHint();
    delete hintWindow_.Get();
    hintClass_ = std::move(make);
}

// The hint rectangle is measured against the screen width, or 300 when there is no Screen, and
// placed 20 pixels below the cursor. The hint hides itself after hintHidePause_ unless the serial
// has changed in the meantime.
void TApplication::ActivateHint(TControl* control) {
    if (!control || control->Hint().empty()) return;
    if (!hintWindow_) hintWindow_ = hintClass_ ? hintClass_(this) : new THintWindow(this);
    THintWindow* w = hintWindow_.Get();
    TRect r = w->CalcHintRect(Screen ? Screen->Width() : 300, control->Hint(), nullptr);
    TPoint p = GetCursorPos();
    OffsetRect(r, p.X, p.Y + 20);
    hintControl_ = control;
    w->ActivateHint(r, control->Hint());
    int serial = ++hintSerial_;
    QTimer::singleShot(hintHidePause_, [this, serial] {
        if (Application == this && serial == hintSerial_) CancelHint();
    });
}

// Raising the serial here cancels both a pending show timer and a pending hide timer.
void TApplication::CancelHint() {
    ++hintSerial_;
    hintControl_ = nullptr;
    if (THintWindow* w = hintWindow_.Get(); w && w->Visible()) w->ReleaseHandle();
}

void TApplication::HintMouseMessage(const TMessage& m) {
    THintWindow* w = hintWindow_.Get();
    if (w && w->Visible() && w->IsHintMsg(m)) CancelHint();
}

class ModalAccess {
public:
    static void Set(TForm* f, bool on);
};
// This sets a form's modal_ flag, which both Close and ShowModal read.
void ModalAccess::Set(TForm* f, bool on) {
    f->modal_ = on;
}

// The message is delivered later by the event loop. It is dropped if the control has been freed by
// then, and exceptions from it go to HandleException.
void PostMessage(TControl* control, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    TGuardedRef<TControl> ref(control);
    QTimer::singleShot(0, [ref, msg, wParam, lParam] {
        TControl* c = ref.Get();
        if (!c) return;
        try {
            c->Perform(msg, wParam, lParam);
        } catch (...) {
            Application->HandleException(c);
        }
    });
}

namespace {

// Qt's log messages are formatted and written to standard error through one OutputCopy, created on
// the first message.
void CopyNotice(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    static const platform::OutputCopy err(STDERR_FILENO);
    err.Write((qFormatLogMessage(type, context, text) + '\n').toLocal8Bit().toStdString());
}

} // namespace

void PrepareProgramOutputs() {
    // Before the X connection or any file can take the place of a closed one.
    platform::OpenClosedStandardDescriptors();
    // The message handler is installed only after the standard descriptors are open and unblocked.
    platform::UnblockStandardOutputs();
    qInstallMessageHandler(CopyNotice);
}

std::string InstanceLockFailure(const char* lockName, const std::string& why) {
    return "二重起動防止用のファイル " + platform::InstanceLock::PathFor(lockName) +
           " を開けません。中止します。\n" + why;
}

// The QPointer becomes null when the application that owns the translator deletes it, so a later
// application loads the translations again. Without a QCoreApplication, the translations are
// skipped.
void InitFramework() {
    // The standard dialogs and the message boxes' buttons speak the programs' language, whatever
    // the user's locale; without the translations installed they stay in English.
    static QPointer<QTranslator> dialogTexts; // goes with the application that owns it
    if (!dialogTexts && QCoreApplication::instance()) {
        dialogTexts = new QTranslator(QCoreApplication::instance());
        if (dialogTexts->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(dialogTexts);
    }
    // Repeated calls keep the globals that already exist.
    if (!Application) Application = new TApplication(nullptr);
    if (!Screen) Screen = new TScreen(nullptr);
}

// Both globals are reset to null, so InitFramework can create them again afterwards.
void DoneFramework() {
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

} // namespace sv
