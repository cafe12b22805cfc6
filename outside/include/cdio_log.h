/* libcdio's messages, for the CD-DA reader and the player's CD audio. libcdio reports through one
 * handler for the whole process, and its own ends the process on an error: a drive or disc that
 * cannot be read must cost the user that drive, never the program. Compiled once, in
 * outside/common. */
#ifndef SV_OUTSIDE_CDIO_LOG_H
#define SV_OUTSIDE_CDIO_LOG_H

#include <cdio/logging.h>

#include <string>

namespace sv::cdio_log {

// What libcdio last said at warning level or above on this thread, for the reason of a failure.
std::string& Said();

// Writes to standard error what libcdio's own handler writes there, and ends nothing: a call
// that failed says so by its result.
void Handler(cdio_log_level_t level, const char message[]);

// Puts Handler in place for the whole process; gives the handler it replaces.
cdio_log_handler_t Install();

} // namespace sv::cdio_log

#endif
