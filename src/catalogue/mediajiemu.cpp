#include "catalogue/mediajiemu.h"

TMediaJieMu::TMediaJieMu(QWidget* owner) : QDialog(owner) {}

TMediaJieMu::~TMediaJieMu() = default;
