#pragma once
#include "export/ExportFormats.h"

namespace Export {

// The BLOB format: the first column of every row to a file of its own, named by blobFileName().
// The set is written into a folder of its own beside the target and moved into place only when
// every row was read: a stopped or failed export leaves the files of an earlier export as they
// were. A row whose file cannot be written is counted and named in the result's message, which
// then never says "Success"; a first column that holds no binary data writes nothing.
Result writeBlobs(RowSource &rows, const Options &options, const ExportControl &control);

} // namespace Export
