#pragma once

// What differs between the library over the client library and the one over the embedded
// server: one source file of each kind gives these (client_remote.cpp, client_embedded.cpp).
// Internal to the binding.

#include <memory>
#include <string>

struct st_mysql;

namespace brovan {

// Readies the client library for connections to a server elsewhere. False when no such
// connection may be made now; why then says why.
bool clientLibraryReady(std::string& why);
// What a connection to a server elsewhere keeps alive until it is closed (may be none).
std::shared_ptr<void> clientLibraryKeepAlive();
// Readies the library for escaping without a connection.
void clientLibraryForEscaping();
// Makes the database current on the connection: 0 on success, else the connection's error
// number says why.
int selectDatabase(st_mysql* mysql, const std::string& cDatabase);
// The most bytes one character of the character set takes (1 when it is not known).
unsigned charsetMaxLen(unsigned charsetNumber);

}  // namespace brovan

namespace brovan {

// Notes why the connect function about to return gave no handle (see MYSQLNOHANDLEREASON).
void noteNoHandle(int nInternal, std::string cText);

}  // namespace brovan
