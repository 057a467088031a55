#pragma once
// Standard input, output and error are always open: a descriptor the
// program was started without would otherwise be the next one it opens
// itself (a pipe, a file), and reading keys or writing the screen would
// reach that instead.

namespace vs {

// Opens /dev/null onto each of descriptors 0 to 2 that is closed. Call it
// first, before anything opens a descriptor.
void openMissingStandardDescriptors();

// A write past the file-size limit (ulimit -f) fails with EFBIG, as a full
// disk fails, instead of ending the process with SIGXFSZ half way through
// what it was doing (the terminal left raw, a batch ended after one image).
void ignoreFileSizeLimitSignal();

}  // namespace vs
