#pragma once
// The history filter dialog (TransactionsFilterWidget) and its chain multi-select
// (SelectTokensWidget). The dialog, its token panel and the page work on one record, the one in
// CVAppState::transactionsFilter; the dialog hands every change to the page, which applies and
// stores it. Token taps in the phone sheet reach the page when the sheet closes.

#include "backend/schema/structs/transactions_filter_struct.h"
#include "corvane/components/checkbox_group_model.h"
#include "corvane/components/header_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <functional>

class TransactionsPageModel;

class SelectTokensModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view or the filter dialog")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(QVariantList chains READ chains NOTIFY changed)
    Q_PROPERTY(bool hasFilter READ hasFilter NOTIFY changed)

public:
    Q_INVOKABLE explicit SelectTokensModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }
    // The offered chains whose name or abbreviation the search matches, in their order.
    QVariantList chains() const;
    bool hasFilter() const { return m_filter != nullptr; }
    const TransactionsFilterStructPtr &filter() const { return m_filter; }

    void setFilter(TransactionsFilterStructPtr filter) { m_filter = std::move(filter); refresh(); }
    // Called after each toggle with the edited record.
    void setOnChange(std::function<void(const TransactionsFilterStructPtr &)> onChange) { m_onChange = std::move(onChange); }
    // The phone sheet: works on the record of the dialog `owner` (a TransactionsFilterModel).
    Q_INVOKABLE void attachToDialog(QObject *owner);

    Q_INVOKABLE bool isSelected(const QVariant &chain) const;
    Q_INVOKABLE static QString keyOf(const QVariant &chain);
    // Removes the chain's first occurrence, or appends it; then reports the record.
    Q_INVOKABLE void toggle(const QVariant &chain);
    void updateFilterStruct(const std::function<void(TransactionsFilterStruct &)> &change);

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<TopBarModel> m_topBarModel;
    QPointer<SearchBarModel> m_searchBarModel;
    TransactionsFilterStructPtr m_filter;
    std::function<void(const TransactionsFilterStructPtr &)> m_onChange;
};

class TransactionsFilterModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool showTokens READ showTokens NOTIFY changed)
    Q_PROPERTY(FormFieldController *checkboxController READ checkboxController NOTIFY embeddedChanged)
    Q_PROPERTY(SelectTokensModel *selectTokensModel READ selectTokensModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit TransactionsFilterModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    bool showTokens() const { return m_showTokens; }
    FormFieldController *checkboxController() const { return m_controller.data(); }
    SelectTokensModel *selectTokensModel() const { return m_selectTokensModel.data(); }
    const TransactionsFilterStructPtr &filter() const { return m_filter; }
    QStringList checkboxGroupValues() const { return m_controller ? m_controller->value() : QStringList(); }

    // The dialog's first display: the page that applies the changes (none in a lone dialog) and
    // the stored filter record; the checkbox controller starts from its categories.
    Q_INVOKABLE void attach(QObject *target);
    // "Token": the inline panel above 767, else the sheet (applied when it closes).
    Q_INVOKABLE QCoro::QmlTask tapToken(qreal windowWidth);
    QCoro::Task<> tapTokenTask(qreal windowWidth);
    // The checkbox group reported its ticked options.
    Q_INVOKABLE void categoriesChanged(const QStringList &values);
    // "Reset Filters": every chain, both directions.
    Q_INVOKABLE void reset();
    void updateFilterStruct(const std::function<void(TransactionsFilterStruct &)> &change);

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    // Hands the working filter's lists to the page.
    void notifyPage();
    QPointer<TransactionsPageModel> m_target;
    TransactionsFilterStructPtr m_filter;
    QPointer<FormFieldController> m_controller;
    QPointer<SelectTokensModel> m_selectTokensModel;
    bool m_showTokens = false;
};
