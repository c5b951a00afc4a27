#pragma once

#include <optional>
#include <string_view>

namespace brovan {

// A backup's INSERT cut into its head, "INSERT INTO `t` (`a`,`b`) VALUES ", and its rows,
// "(...),(...)", when it is exactly that: consecutive INSERTs of a table with the same head
// can then go to the server as one statement, as a dump's long INSERTs do. Nothing for any
// other form (which is sent as it is).
struct InsertParts {
    std::string_view head;
    std::string_view rows;
};
std::optional<InsertParts> splitInsert(std::string_view sql);

}  // namespace brovan
