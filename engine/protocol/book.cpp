#include "book.h"

namespace zel {

bool book_loaded() { return false; }
std::string book_move(const std::string&, int, int, int) { return {}; }

}  // namespace zel
