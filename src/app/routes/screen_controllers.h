// The controllers of the routed screens, each made from the session when its
// screen is shown and deleted after it.
#pragma once

#include <QObject>

class ProviderContainer;

QObject* makeLoginController(ProviderContainer& container, QObject* parent);
QObject* makeGettingStartedGuide(ProviderContainer& container, QObject* parent);
QObject* makeOpenTillController(ProviderContainer& container, QObject* parent);
QObject* makeSaleScreenController(ProviderContainer& container, QObject* parent);
