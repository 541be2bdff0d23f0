#include "catalogue/search.h"

TSearch::TSearch(QWidget* owner) : QDialog(owner) {}

TSearch::~TSearch() = default;
