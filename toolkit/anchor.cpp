// Defines one global integer, zero at start; the file holds nothing else.
int toolkitAnchor = 0;
