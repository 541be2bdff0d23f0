#pragma once

// Qt's own texts in Chinese: the standard buttons of every message (确定,
// 是, 否, 取消) and the captions of Qt's dialogs, from Qt's translation
// qtbase_zh_CN; and Chinese as the default locale (dates, file types).
// False when the translation is not installed; the texts then stay English.
bool installQtChinese();
