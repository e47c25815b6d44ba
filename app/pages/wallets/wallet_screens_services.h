#pragma once
// What the wallet screens use beyond the onboarding facilities (state, biometric store, clipboard,
// price and sync hooks of OnboardingServices): the balance refresh, the platform save dialog and
// the window width that picks the phone or desktop form of a flow's dialog.

#include <QCoro/QCoroTask>
#include <QHash>

#include <functional>
#include <optional>

class CVAppState;
namespace pelko::platform {
class FileSaver;
}

struct WalletScreensServices
{
    // The unlock's read of the current wallet's balances, saved; pelko::services::updateBalancesForUnlock
    // (the full refresh that follows the unlock takes its answers), its
    // failures told as the home's refresh tells them, when unset.
    std::function<QCoro::Task<>(CVAppState *)> updateBalances;
    // The save dialog of the keystore export; none answers "cannot be saved".
    pelko::platform::FileSaver *fileSaver = nullptr;
    // Width of the window the flows open their dialogs in; the application window when unset.
    std::function<int()> windowWidth;

    static WalletScreensServices &current();
    int currentWindowWidth() const;
    QCoro::Task<> refreshBalances(CVAppState *state) const;
};

// Hands a request from its C++ opener to the view it opens (the view gets only the number), so
// that callbacks and secrets never travel through QML.
template<typename T>
class ViewRequests
{
public:
    int submit(T request)
    {
        const int id = m_next++;
        m_requests.insert(id, std::move(request));
        return id;
    }
    std::optional<T> take(int id)
    {
        auto it = m_requests.find(id);
        if (it == m_requests.end())
            return std::nullopt;
        T request = std::move(*it);
        m_requests.erase(it);
        return request;
    }

private:
    QHash<int, T> m_requests;
    int m_next = 1;
};
