#include "pages/settings/choosers/display_models.h"

#include "app_state.h"
#include "corvane/custom_functions/search_sort.h"
#include "managers/app_helpers.h"

const QList<int> &DisplayComponentModel::lockDelays()
{
    static const QList<int> delays{30, 60, 120, 180, 240, 300, 0};
    return delays;
}

QVariantList DisplayComponentModel::rows() const
{
    QVariantList out;
    const int current = state()->idleSeconds();
    for (int seconds : lockDelays())
        out.append(QVariantMap{{QStringLiteral("seconds"), seconds},
                               {QStringLiteral("label"), formatSeconds(seconds)},
                               {QStringLiteral("selected"), seconds == current}});
    return out;
}

void DisplayComponentModel::choose(int seconds)
{
    CVAppState *s = state();
    s->setIdleSeconds(seconds);
    s->update();
    pelko::idleDetectorUpdateDuration(s->idleSeconds());
}
