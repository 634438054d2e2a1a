#pragma once

// The internet helper's side: this layer's calls, made on behalf of the program that started the
// helper, as they come over the wire (wire.h).
namespace platform::net {

/// Serves the program over its control socket until the program closes it (or goes), then ends
/// the process. Returns only when the program could not be greeted: the exit status to end with.
int serveProgram(int control);

} // namespace platform::net
