#include "statement/na_column.h"

// The statements own arrays of these: the class needs nothing else of the column layer.
CNAColumnSQL::~CNAColumnSQL() = default;
