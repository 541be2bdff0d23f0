#pragma once

#include <QString>
#include <optional>

// Fragments of one or two characters, too short for a trigram of their own.
// In the trigram indexes of an embedded database every character of an
// indexed text starts a term (the texts carry end marks), so the terms that
// begin with the fragment lead to every row holding it
// (resources/schema/sqlite-text-upkeep.sql). On PostgreSQL a GIN index holds
// the single characters and character pairs of each title
// (ensureLargeCatalogueIndexes).
namespace FragmentTerms {

// The fragment as the index folds it (ASCII letters in lower case), or
// nothing when it is no short fragment or holds a letter outside ASCII,
// whose folding the index may do otherwise than this program.
std::optional<QString> indexedForm(const QString& fragment);

// "term >= V and term < V || char(1114111)": the terms of a term list that
// begin with the fragment V, a bound "?" (bound twice) or a quoted literal.
QString termRange(const QString& value);

// The statement that tells (true or false) whether a folded fragment is
// rare enough in a term list that looking its rows up beats walking the
// list in its order to fill a page of pageRows. Binds the fragment twice,
// then the column when byColumn (else every indexed column counts).
QString rareInTerms(const QString& termList, bool byColumn, int pageRows);

// On PostgreSQL: "lanyi_short_grams(column) && array[V::text]", the rows
// whose column holds the folded fragment V (or more: the like decides).
QString gramsContain(const QString& column, const QString& value);

// The same questions on PostgreSQL, answered from a sample of the table's
// blocks; each binds the folded fragment. A column's fragment is rare up to
// 20 000 matches; an item title's is judged against the walk along the
// titles to fill a page of pageRows, wherever in the order its matches lie.
QString rareInGrams(const QString& table, const QString& column);
QString rareInTitles(int pageRows);

}  // namespace FragmentTerms
