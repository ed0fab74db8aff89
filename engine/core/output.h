// Protocol output. Every line or block goes out whole under one process-wide lock,
// so lines from the command loop and the search threads never interleave.
#pragma once

#include <string>
#include <string_view>

#include "board/types.h"

namespace zel {

// Writes `text` and a newline to standard output, flushed, under the output lock.
void write_line(std::string_view text);
// Writes `text` as is (no newline added), flushed, under the output lock.
void write_raw(std::string_view text);
// Diagnostics to standard error (bench report), under the same lock.
void write_error_line(std::string_view text);
void write_error(std::string_view text);

// "cp N" or "mate N" for a search value.
std::string score_to_uci(Value v);

}  // namespace zel
