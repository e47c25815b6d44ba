#pragma once
// Shared pieces of the network and point-of-sale page tests: a fixture over the harness and a
// recorder of the debug console.

#include "ui_harness.h"

#include "corvane/timer/corvane_clock.h"

#include <QMutex>
#include <QQuickItem>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

// Collects the debug lines written while alive; every line still reaches the previous handler.
class DebugLines
{
public:
    DebugLines()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (DebugLines *self = s_current) {
            if (type == QtDebugMsg) {
                QMutexLocker lock(&self->m_mutex);
                self->m_lines << message;
            }
            if (self->m_previous)
                self->m_previous(type, context, message);
        }
    }
    static inline DebugLines *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_lines;
};

class PageTest : public ::testing::Test
{
protected:
    void TearDown() override { ui.reset(); }

    void mount(const QString &route, int width, int height)
    {
        ui = std::make_unique<UiHarness>();
        ASSERT_TRUE(ui->mountRoute(route, width, height));
    }
    bool settleFor(const QString &name) { return ui->settleFor(name, 20000); }
    // A click a user makes: the pointer moves there, presses and releases.
    void tap(const QString &name)
    {
        ASSERT_TRUE(ui->settleFor(name, 10000)) << name.toStdString();
        ASSERT_TRUE(ui->pointAndClick(name)) << name.toStdString();
        ui->processEvents(30);
    }
    QString text(const QString &name) const { return ui->text(name); }
    bool shown(const QString &name) const { return ui->find(name) != nullptr; }
    template<class T>
    T *modelOf(const QString &viewName, const char *property)
    {
        QQuickItem *view = ui->find(viewName);
        return view ? qobject_cast<T *>(view->property(property).value<QObject *>()) : nullptr;
    }
    // Saves pictures of the window in both themes when PELKO_POS_SHOTS names a folder.
    void shot(const QString &name) { ui->shots("PELKO_POS_SHOTS", name); }

    std::unique_ptr<UiHarness> ui;
};
