// A DBF_IO table over the C library's files, for callers that reach native files without the file-system
// library (kestrom-tool, tests). Names are native paths.
#pragma once

#include "fs/dbf_io.h"

const DBF_IO *cpm_stdio_io();
