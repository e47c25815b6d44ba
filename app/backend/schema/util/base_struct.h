#pragma once
// The record interface: every domain record (WalletStruct, ChainDataStruct, ...) derives from
// BaseStruct and can give its stored map (field name -> text, in field order), its stored text
// (compact JSON of that map) and its map form (for diagnostics).
//
// Holding records: records are held through std::shared_ptr (the `...Ptr` aliases), in fields, in
// lists and in the application state, so that one record can be reached from several places and a
// change made through one is seen through all (the current wallet is the same object as its entry
// in the wallet list). Copying a record copies its fields; nested records and the records in its
// lists stay shared, as they are references.

#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <utility>

// Field name -> text, in field order.
using StoredMap = QList<std::pair<QString, QString>>;

// Field name -> field value in plain form (texts, numbers, flags, dates, enum names, nested
// records as their own MapForm, lists as QVariantList / QStringList), in field order.
using MapForm = QList<std::pair<QString, QVariant>>;

// Raised by a record reader when a stored map holds a value of the wrong type (a field text that
// is not a text, an unreadable element of a record list). Callers handle it as a failed read.
class StructReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BaseStruct
{
public:
    virtual ~BaseStruct() = default;

    // The stored map: every field that holds a value, encoded by its kind, in field order.
    virtual StoredMap toSerializableMap() const = 0;
    // The stored text: compact JSON object of the stored map, keys in field order.
    virtual QString serialize() const;

    // Field values by name; unset fields are left out.
    virtual MapForm toMap() const = 0;
    virtual QString className() const = 0;
    // Diagnostic text: "WalletStruct({alias: Main, ...})".
    QString toString() const;

protected:
    BaseStruct() = default;
    BaseStruct(const BaseStruct &) = default;
    BaseStruct &operator=(const BaseStruct &) = default;
};

namespace cvstruct {
// The shared, unchangeable empty list that an unset list field reads as.
template <class T>
const QList<T> &emptyList()
{
    static const QList<T> empty;
    return empty;
}
} // namespace cvstruct

// The customary text of a map form: "{key: value, key: [a, b]}".
QString mapFormText(const MapForm &map);
