#pragma once

class QWidget;

// Password fields of the screen show each typed character as "*" (the
// platform's own mark is a bullet).
void showPasswordsAsStars(QWidget* screen);
