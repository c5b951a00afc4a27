#pragma once

#include <string>

// Statement texts can carry a password in the clear (CREATE USER ... IDENTIFIED BY
// 'x', SET PASSWORD = PASSWORD('x')). Every quoted secret after IDENTIFIED ... BY/AS
// or inside PASSWORD( ) becomes '****'; an unterminated one is masked to the end.
// Everything else is left as it is.
std::string MaskSecrets(const std::string& cText);
