#pragma once

#include <string>
#include <vector>

#include "app/bound_sql.h"

// The search of appointments by the words of their subject and text, on the
// word table citas_words that the schema step keeps beside citas.

// The words of a typed text as the word table holds them: runs of letters and
// digits (any script), at most kSearchWordLength characters each (longer ones
// are cut, as the table cuts them), repeated words once, at most
// kSearchWordsMax words. UTF-8 in and out.
inline constexpr int kSearchWordLength = 64;
inline constexpr int kSearchWordsMax = 8;
std::vector<std::string> SearchWords(const std::string& cText);

// The SELECT of the appointments that hold every word, each as the start of
// one of their words (so the word being typed already finds): idx, dstart,
// start, endi, subject, texto, in the order of day, start and key, at most
// nLimit rows. Case and accents compare as the table's collation does. Each
// word is bound as a value, its LIKE wildcards taken as the characters they are.
// Empty for no words.
//
// lWalk walks citas by day, checking the words of each row until nLimit are
// found: quicker when every word is in a large part of the rows (one letter
// typed). Else the rows of each word are read from the word table, and only
// the keys are sorted before the rows are fetched.
BoundSql SearchSql(const std::vector<std::string>& aWords, int nLimit, bool lWalk = false);
// How many rows of the word table each word starts, counted up to nCap: one
// row with the columns n0, n1, ...
BoundSql SearchCountSql(const std::vector<std::string>& aWords, int nCap);
// Whether to walk by day, from those counts: when every word reaches nCap.
bool SearchWalks(const std::vector<long long>& aCounts, long long nCap);
