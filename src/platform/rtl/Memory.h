#pragma once

namespace rtl {

// Compiling a large routine allocates and frees hundreds of megabytes. Handed back to the system at
// once, they are faulted in again, page by page, at the next compile: a fifth of the time of a 1 MB
// routine. Called once at start-up, before any thread: freed memory then stays in the process up to
// a limit, for the next compile to reuse.
void KeepFreedMemory();

} // namespace rtl
