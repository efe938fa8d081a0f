#pragma once

#include "app/run_error.h"
#include "config/options.h"
#include "core/args.h"

namespace lumo {

/// `--browse`: the input in the full-screen viewer on the controlling
/// terminal, the cursor where `--skip` or `--section` puts it. Standard
/// output must be a terminal (the flags that exclude it were refused with
/// the arguments).
RunStatus browse(const Args& args, const Options& options);

}  // namespace lumo
