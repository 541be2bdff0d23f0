#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <optional>

// The encodings a catalogue file may come in: spreadsheets save UTF-8 (with
// or without a byte order mark), UTF-16 with one, or the Chinese code page
// (GBK; read as GB18030, its superset).
namespace TextEncoding {

inline const QString kUtf8 = QStringLiteral("UTF-8");
inline const QString kUtf16 = QStringLiteral("UTF-16");
inline const QString kGb18030 = QStringLiteral("GB18030");
// Written only: the code page of the book-form file and of older programs.
inline const QString kGbk = QStringLiteral("GBK");

// The encoding of a file from its first bytes: a byte order mark decides;
// otherwise text that is valid UTF-8 is UTF-8, and the rest is what the
// detector recognises, if it is one of ours. Throws ImportError for bytes
// that are no text (NUL bytes) or no encoding we read.
QString detect(const QByteArray& head);

// An encoding the operator named ("utf-8", "utf8", "gbk", "gb18030",
// "utf-16"), as detect() names it; nothing for a name we do not read.
std::optional<QString> fromName(const QString& name);

// The names to offer the operator.
QStringList names();

QStringDecoder decoder(const QString& encoding);

// text in the encoding, with a byte order mark for UTF-16 (the only way a
// reader tells UTF-16 apart) and for UTF-8 when bom is set. A character GBK
// lacks becomes '?'; replaced counts them.
QByteArray encode(const QString& text, const QString& encoding, int* replaced = nullptr);
QByteArray byteOrderMark(const QString& encoding, bool utf8Bom);

}  // namespace TextEncoding
