#pragma once
// The homes in the screenshot tool: fixture prices, balances and charts instead of the market
// service, so that pictures are the same every time and need no network.

#include <QString>

// Installs the fixture services; every shot's base page is a home.
void useFixtureHomeServices();
// home-nowallet, home-locked, home-unlocked, home-hidden; the coin details of Bitcoin over the
// home: coin-nowallet, coin-locked, coin-empty (unlocked, no movements), coin-24h, coin-1w,
// coin-1m, coin-1y (unlocked with movements, at that period).
bool isHomeShot(const QString &what);
void showHomeShot(const QString &what, bool wide);
