// The Up and Down keys of a window, taken before any of its items sees them,
// for a control that moves something a step at a time (a list, a selection).
// Only the window's own copy of a key counts, so each press or repeat acts
// once; the control listens only while it is in a window and visible.
#pragma once

#include <QQuickItem>

class WindowArrowKeys : public QQuickItem {
  Q_OBJECT

 public:
  explicit WindowArrowKeys(QQuickItem* parent = nullptr);
  ~WindowArrowKeys() override;

 protected:
  // Whether the arrows are this control's now (nothing stands over it).
  [[nodiscard]] virtual bool takesArrows() const = 0;
  // -1 for Up, +1 for Down; true when the key was used, so nobody else gets it.
  virtual bool arrow(int direction) = 0;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void listen(bool on);

  bool _listening = false;
};
