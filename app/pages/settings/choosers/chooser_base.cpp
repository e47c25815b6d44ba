#include "pages/settings/choosers/chooser_base.h"

#include "app_state.h"
#include "pages/settings/choosers/settings_save.h"

SettingsChooserModel::SettingsChooserModel(QObject *parent) : CorvaneModel(parent)
{
    connect(state(), &CVAppState::changed, this, [this] {
        if (!isDisposed())
            refresh();
    });
}

CVAppState *SettingsChooserModel::state()
{
    return settings::choosersState();
}

void SettingsChooserModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    if (hasSearch())
        m_searchBar = createModel<SearchBarModel>(context, this);
    emit embeddedChanged();
}

void SettingsChooserModel::dispose()
{
    if (m_searchBar)
        m_searchBar->disposeModel();
    if (m_topBar)
        m_topBar->disposeModel();
}

double SettingsChooserModel::safePaddingTop() const
{
    return state()->safePaddingTop();
}

double SettingsChooserModel::safePaddingBottom() const
{
    return state()->safePaddingBottom();
}
