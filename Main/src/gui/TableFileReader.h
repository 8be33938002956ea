#pragma once

#include "TextConvert.h"

#include <string>
#include <vector>

// Reading of the localised table files (".st" string tables, ".tt" text
// tables): UTF-16LE text from a plain file or from the "res://" archives.

// Every copy of the table's data: the plain file's bytes, or the resource's
// one copy, or with merge every archive's copy in archive order.  False when
// nothing was read.  A missing resource or a failed read is logged under
// `function` ("StringTable::readFile"), and so is a path that is no regular
// file or a read that fails; a plain file that does not exist is not.
bool readTableData(const std::string& path, bool merge, const char* function,
                   std::vector<std::string>& copies);

// The bytes as UTF-16LE code units.  An odd last byte is no code unit: it is
// dropped with a warning naming `path`.  Text that looks like UTF-8 or
// UTF-16BE (by its byte-order mark, or line ends that are no UTF-16LE units)
// is decoded all the same, with a warning naming `path`.
StringW decodeTableText(const std::string& bytes, const char* function, const std::string& path);

// One line from `pos`; returns the position after its line end.  A carriage
// return ends a line and the one unit after it is skipped unread (taken for
// the line feed); a line feed alone ends one too; the last line needs no end.
std::size_t readWideLine(const StringW& text, std::size_t pos, StringW& line);
