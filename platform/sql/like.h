#pragma once

struct sqlite3;

namespace sql {

// Every connection brings its own like(X,Y), so that the searches find a word whatever the
// case of its letters: every letter matches in either case (text::foldCase: "ZÜRICH" finds
// "Zürich", not only A to Z as the engine's LIKE), every other character only itself; "%"
// matches any run of characters and "_" one character; a value reads as UTF-8 text up to its
// first NUL, a BLOB too (the engine of some systems is built so that LIKE never matches one).
// Returns false when the engine refused the function.
bool registerLike(sqlite3* db);

}  // namespace sql
