#pragma once
// A geographic position that route parameters can carry.

#include <QString>

#include <cstddef>

class LatLng
{
public:
    constexpr LatLng() = default;
    constexpr LatLng(double latitude, double longitude) : m_latitude(latitude), m_longitude(longitude) {}

    constexpr double latitude() const { return m_latitude; }
    constexpr double longitude() const { return m_longitude; }

    // "lat,lng" in the standard number text, no blanks ("52.5,13.4", "1.0,2.0").
    QString serialize() const;
    // "LatLng(lat: 1.0, lng: 2.0)"
    QString toString() const;

    // Numeric comparison: a NaN coordinate equals nothing.
    constexpr bool operator==(const LatLng &o) const
    {
        return m_latitude == o.m_latitude && m_longitude == o.m_longitude;
    }

private:
    double m_latitude = 0;
    double m_longitude = 0;
};

// Sum of the coordinates' hashes, so 0.0 and -0.0 hash alike.
size_t qHash(const LatLng &value, size_t seed = 0) noexcept;
