// A log handler for libcdio that ends nothing.
#include "outside/include/cdio_log.h"

#include <cstdio>

namespace sv::cdio_log {

// The latest warning or error libcdio gave, without its line ends; each thread keeps its own.
std::string& Said() {
    thread_local std::string said;
    return said;
}

void Handler(cdio_log_level_t level, const char message[]) {
    // Messages below warning level leave Said as it was.
    if (!message || level < CDIO_LOG_WARN) return;
    std::string& said = Said();
    said = message;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    // Printed only at or above libcdio's default level; quieter warnings are just kept in Said.
    if (level >= cdio_loglevel_default) std::fprintf(stderr, "libcdio: %s\n", said.c_str());
}

cdio_log_handler_t Install() {
    // Returns the handler that was set before, as cdio_log_set_handler gives it.
    return cdio_log_set_handler(Handler);
}

} // namespace sv::cdio_log
