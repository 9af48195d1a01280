#include "platform/views/anim_value.h"

#include <cmath>

namespace views {
namespace {

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}
Point lerp(Point a, Point b, double t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

struct Interp {
  double t;
  template <class A, class B>
  std::optional<AnimValue> operator()(const A&, const B&) const {
    return std::nullopt;
  }
  std::optional<AnimValue> operator()(double a, double b) const { return lerp(a, b, t); }
  std::optional<AnimValue> operator()(Point a, Point b) const { return lerp(a, b, t); }
  std::optional<AnimValue> operator()(Size a, Size b) const {
    return Size{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
  }
  std::optional<AnimValue> operator()(const Rect& a, const Rect& b) const {
    return Rect{lerp(a.origin, b.origin, t),
                Size{lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t)}};
  }
  std::optional<AnimValue> operator()(const Color& a, const Color& b) const {
    return Color::lerp(a, b, t);
  }
  std::optional<AnimValue> operator()(const AffineTransform& a, const AffineTransform& b) const {
    TransformParts p = decompose(a), q = decompose(b);
    return compose({lerp(p.scaleX, q.scaleX, t), lerp(p.scaleY, q.scaleY, t),
                    lerp(p.rotation, q.rotation, t), lerp(p.tx, q.tx, t), lerp(p.ty, q.ty, t)});
  }
  std::optional<AnimValue> operator()(const Path& a, const Path& b) const {
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    bool same = ea.size() == eb.size();
    for (std::size_t i = 0; same && i < ea.size(); ++i) same = ea[i].op == eb[i].op;
    if (!same) return t < 0.5 ? a : b;
    Path out;
    for (std::size_t i = 0; i < ea.size(); ++i) {
      switch (ea[i].op) {
        case Path::Op::move:
          out.moveTo(lerp(ea[i].p[0], eb[i].p[0], t));
          break;
        case Path::Op::line:
          out.lineTo(lerp(ea[i].p[0], eb[i].p[0], t));
          break;
        case Path::Op::cubic:
          out.cubicTo(lerp(ea[i].p[0], eb[i].p[0], t), lerp(ea[i].p[1], eb[i].p[1], t),
                      lerp(ea[i].p[2], eb[i].p[2], t));
          break;
        case Path::Op::close:
          out.close();
          break;
      }
    }
    return out;
  }
};

struct Add {
  double sign;
  template <class A, class B>
  std::optional<AnimValue> operator()(const A&, const B&) const {
    return std::nullopt;
  }
  std::optional<AnimValue> operator()(double a, double b) const { return a + sign * b; }
  std::optional<AnimValue> operator()(Point a, Point b) const { return a + b * sign; }
  std::optional<AnimValue> operator()(Size a, Size b) const {
    return Size{a.width + sign * b.width, a.height + sign * b.height};
  }
  std::optional<AnimValue> operator()(const Rect& a, const Rect& b) const {
    return Rect{a.origin + b.origin * sign,
                Size{a.size.width + sign * b.size.width, a.size.height + sign * b.size.height}};
  }
  std::optional<AnimValue> operator()(const Color& a, const Color& b) const {
    return Color{a.r + sign * b.r, a.g + sign * b.g, a.b + sign * b.b, a.a + sign * b.a};
  }
  std::optional<AnimValue> operator()(const AffineTransform& a, const AffineTransform& b) const {
    return sign > 0 ? b.concatenating(a) : b.inverted().concatenating(a);
  }
};

}  // namespace

TransformParts decompose(const AffineTransform& t) {
  TransformParts p;
  p.scaleX = std::hypot(t.a, t.b);
  p.rotation = std::atan2(t.b, t.a);
  p.scaleY = p.scaleX != 0 ? (t.a * t.d - t.b * t.c) / p.scaleX : std::hypot(t.c, t.d);
  p.tx = t.tx;
  p.ty = t.ty;
  return p;
}

AffineTransform compose(const TransformParts& p) {
  double cs = std::cos(p.rotation), sn = std::sin(p.rotation);
  return {p.scaleX * cs, p.scaleX * sn, -p.scaleY * sn, p.scaleY * cs, p.tx, p.ty};
}

AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t) {
  std::optional<AnimValue> v = std::visit(Interp{t}, from, to);
  if (v) return *v;
  return t < 0.5 ? from : to;
}

std::optional<AnimValue> addValues(const AnimValue& a, const AnimValue& b) {
  return std::visit(Add{1}, a, b);
}
std::optional<AnimValue> subtractValues(const AnimValue& a, const AnimValue& b) {
  return std::visit(Add{-1}, a, b);
}

}  // namespace views
