// A test switch read without its guard, as a careless change would leave it:
// the shop-build check must name it.
#include <QString>
#include <QtGlobal>

QString plantedSwitch() { return qEnvironmentVariable("TILL_TEST_PLANTED"); }
