#pragma once

// A view whose subviews are made on its first use rather than in its constructor: views a
// collection view's factory makes have no owner yet, and the weak links back to the view that
// its subviews' actions and data sources keep need one. `Base` is a view class; the subclass
// makes its subviews in build(), which runs once, when the view first gets a superview or is
// first laid out, whichever comes first (configure methods call ensureBuilt() too).
template <class Base>
class Tavrillon_BuiltOnFirstUse : public Base {
 public:
  using Base::Base;

  void layoutSubviews() override {
    ensureBuilt();
    Base::layoutSubviews();
  }

 protected:
  void didMoveToSuperview() override {
    Base::didMoveToSuperview();
    ensureBuilt();
  }
  void ensureBuilt() {
    if (built_) return;
    built_ = true;
    build();
  }
  virtual void build() = 0;

 private:
  bool built_ = false;
};
