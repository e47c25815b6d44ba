/*
 * Writes positions as text through standardNumberText and hashes them through hashDouble.
 */
#include "corvane/values/lat_lng.h"

#include "corvane/values/number_text.h"

QString LatLng::serialize() const
{
    return cv::standardNumberText(m_latitude) + u',' + cv::standardNumberText(m_longitude);
}

QString LatLng::toString() const
{
    return QStringLiteral("LatLng(lat: %1, lng: %2)")
        .arg(cv::standardNumberText(m_latitude), cv::standardNumberText(m_longitude));
}

size_t qHash(const LatLng &value, size_t seed) noexcept
{
    // Addition ignores order, so 1,2 and 2,1 collide; operator== still separates them.
    return seed ^ (cv::hashDouble(value.latitude()) + cv::hashDouble(value.longitude()));
}
