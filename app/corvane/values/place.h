#pragma once
// A named place with its position, as route parameters carry it.

#include "corvane/values/lat_lng.h"

#include <QString>

struct CVPlace
{
    LatLng latLng;
    QString name;
    QString address;
    QString city;
    QString state;
    QString country;
    QString zipCode;

    // Multi-line diagnostic text: "CVPlace(\n        latLng: LatLng(...),\n ...\n      )".
    QString toString() const;

    bool operator==(const CVPlace &) const = default;
};

// Only the position enters the hash (places differing in texts may collide).
size_t qHash(const CVPlace &value, size_t seed = 0) noexcept;
