#include "platform/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace gfx {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

Point lerp(Point a, Point b, double t) {
  return a + (b - a) * t;
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  double u = 1 - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Subdivisions enough for `tolerance` on a curve of this control polygon.
int segmentsFor(Point p0, Point p1, Point p2, Point p3, double tolerance) {
  double dd = std::max((p0 - p1 * 2 + p2).length(), (p1 - p2 * 2 + p3).length());
  int n = static_cast<int>(std::ceil(std::sqrt(0.75 * dd / std::max(tolerance, 1e-4))));
  return std::clamp(n, 1, 256);
}

// De Casteljau split: the part of the cubic between parameters t0 and t1.
void cubicPart(const Point in[4], double t0, double t1, Point out[4]) {
  auto splitRight = [](const Point c[4], double t, Point r[4]) {
    Point a = lerp(c[0], c[1], t), b = lerp(c[1], c[2], t), d = lerp(c[2], c[3], t);
    Point e = lerp(a, b, t), f = lerp(b, d, t);
    Point g = lerp(e, f, t);
    r[0] = g, r[1] = f, r[2] = d, r[3] = c[3];
  };
  auto splitLeft = [](const Point c[4], double t, Point l[4]) {
    Point a = lerp(c[0], c[1], t), b = lerp(c[1], c[2], t), d = lerp(c[2], c[3], t);
    Point e = lerp(a, b, t), f = lerp(b, d, t);
    Point g = lerp(e, f, t);
    l[0] = c[0], l[1] = a, l[2] = e, l[3] = g;
  };
  Point right[4];
  splitRight(in, t0, right);
  double t = t1 >= 1 ? 1 : (t1 - t0) / (1 - t0);
  if (t0 >= 1) t = 1;
  splitLeft(right, t, out);
}

// One drawable segment of the outline with its start point resolved.
struct Segment {
  bool curve;
  bool startsSubpath;  // first drawn segment after a move
  Point p[4];
};

std::vector<Segment> segmentsOf(const std::vector<Path::Element>& els) {
  std::vector<Segment> out;
  Point cur, start;
  bool fresh = true;
  for (const auto& e : els) {
    switch (e.op) {
      case Path::Op::move:
        cur = start = e.p[0];
        fresh = true;
        break;
      case Path::Op::line:
        out.push_back({false, fresh, {cur, e.p[0], e.p[0], e.p[0]}});
        cur = e.p[0];
        fresh = false;
        break;
      case Path::Op::cubic:
        out.push_back({true, fresh, {cur, e.p[0], e.p[1], e.p[2]}});
        cur = e.p[2];
        fresh = false;
        break;
      case Path::Op::close:
        if (!(cur == start)) out.push_back({false, fresh, {cur, start, start, start}});
        cur = start;
        fresh = true;
        break;
    }
  }
  return out;
}

// Arc length table of a cubic: cumulative lengths at n equal parameter steps.
std::vector<double> lengthTable(const Point p[4], int n) {
  std::vector<double> table(n + 1, 0.0);
  Point prev = p[0];
  for (int i = 1; i <= n; ++i) {
    Point q = cubicAt(p[0], p[1], p[2], p[3], double(i) / n);
    table[i] = table[i - 1] + Point::distance(prev, q);
    prev = q;
  }
  return table;
}

double paramAtLength(const std::vector<double>& table, double len) {
  int n = static_cast<int>(table.size()) - 1;
  if (len <= 0) return 0;
  if (len >= table[n]) return 1;
  auto it = std::lower_bound(table.begin(), table.end(), len);
  int i = static_cast<int>(it - table.begin());
  double l0 = table[i - 1], l1 = table[i];
  double f = l1 > l0 ? (len - l0) / (l1 - l0) : 0;
  return (i - 1 + f) / n;
}

constexpr int kTableSteps = 64;

double segmentLength(const Segment& s) {
  if (!s.curve) return Point::distance(s.p[0], s.p[1]);
  return lengthTable(s.p, kTableSteps).back();
}

}  // namespace

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}
Path Path::roundedRect(const Rect& r, double radius, int corners) {
  Path p;
  p.addRoundedRect(r, radius, corners);
  return p;
}
Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}
Path Path::arc(Point c, double radius, double a0, double a1, bool clockwise) {
  Path p;
  p.addArc(c, radius, a0, a1, clockwise);
  return p;
}

void Path::moveTo(Point p) {
  elements_.push_back({Op::move, {p, {}, {}}});
  subpathStart_ = p;
  hasCurrent_ = true;
}
void Path::lineTo(Point p) {
  if (!hasCurrent_) {
    moveTo(p);
    return;
  }
  elements_.push_back({Op::line, {p, {}, {}}});
}
void Path::quadTo(Point c, Point e) {
  Point s = currentPoint().value_or(c);
  if (!hasCurrent_) moveTo(s);
  cubicTo(s + (c - s) * (2.0 / 3), e + (c - e) * (2.0 / 3), e);
}
void Path::cubicTo(Point c1, Point c2, Point e) {
  if (!hasCurrent_) moveTo(c1);
  elements_.push_back({Op::cubic, {c1, c2, e}});
}
void Path::close() {
  if (!hasCurrent_) return;
  elements_.push_back({Op::close, {}});
  // After a close the current point is the subpath's start, as on the phone.
}

std::optional<Point> Path::currentPoint() const {
  if (!hasCurrent_ || elements_.empty()) return std::nullopt;
  const Element& e = elements_.back();
  switch (e.op) {
    case Op::move:
    case Op::line:
      return e.p[0];
    case Op::cubic:
      return e.p[2];
    case Op::close:
      return subpathStart_;
  }
  return std::nullopt;
}

void Path::addArc(Point c, double r, double a0, double a1, bool clockwise) {
  double sweep = a1 - a0;
  if (clockwise) {
    if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    sweep = std::min(sweep, kTwoPi);
  } else {
    if (sweep > 0) sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
    sweep = std::max(sweep, -kTwoPi);
  }
  Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  if (hasCurrent_ && !elements_.empty() && elements_.back().op != Op::close) {
    if (!(currentPoint() == start)) lineTo(start);
  } else {
    moveTo(start);
  }
  int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  double step = sweep / n;
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < n; ++i) {
    double b = a + step;
    Point p0{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    Point p3{c.x + r * std::cos(b), c.y + r * std::sin(b)};
    Point c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
    Point c2{p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
    elements_.push_back({Op::cubic, {c1, c2, p3}});
    a = b;
  }
}

void Path::addRect(const Rect& r0) {
  Rect r = r0.standardized();
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r0, double radius, int corners) {
  Rect r = r0.standardized();
  double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (rad <= 0 || corners == 0) {
    addRect(r);
    return;
  }
  constexpr double pi = std::numbers::pi;
  auto rr = [&](int corner) { return (corners & corner) ? rad : 0.0; };
  double tl = rr(kTopLeft), tr = rr(kTopRight), br = rr(kBottomRight), bl = rr(kBottomLeft);
  moveTo({r.minX() + tl, r.minY()});
  lineTo({r.maxX() - tr, r.minY()});
  if (tr > 0) addArc({r.maxX() - tr, r.minY() + tr}, tr, -pi / 2, 0, true);
  lineTo({r.maxX(), r.maxY() - br});
  if (br > 0) addArc({r.maxX() - br, r.maxY() - br}, br, 0, pi / 2, true);
  lineTo({r.minX() + bl, r.maxY()});
  if (bl > 0) addArc({r.minX() + bl, r.maxY() - bl}, bl, pi / 2, pi, true);
  lineTo({r.minX(), r.minY() + tl});
  if (tl > 0) addArc({r.minX() + tl, r.minY() + tl}, tl, pi, 3 * pi / 2, true);
  close();
}

void Path::addEllipse(const Rect& r0) {
  Rect r = r0.standardized();
  constexpr double k = 0.5522847498307936;
  double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  moveTo({cx + rx, cy});
  cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  close();
}

void Path::addPath(const Path& other) {
  for (const Element& e : other.elements_) {
    elements_.push_back(e);
    if (e.op == Op::move) subpathStart_ = e.p[0];
  }
  if (!other.elements_.empty()) {
    hasCurrent_ = true;
    if (other.hasCurrent_) subpathStart_ = other.subpathStart_;
  }
}

std::vector<std::vector<Point>> Path::flattened(double tol) const {
  std::vector<std::vector<Point>> out;
  Point cur, start;
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::move:
        out.push_back({e.p[0]});
        cur = start = e.p[0];
        break;
      case Op::line:
        if (out.empty()) out.push_back({cur});
        out.back().push_back(e.p[0]);
        cur = e.p[0];
        break;
      case Op::cubic: {
        if (out.empty()) out.push_back({cur});
        int n = segmentsFor(cur, e.p[0], e.p[1], e.p[2], tol);
        for (int i = 1; i <= n; ++i)
          out.back().push_back(cubicAt(cur, e.p[0], e.p[1], e.p[2], double(i) / n));
        cur = e.p[2];
        break;
      }
      case Op::close:
        if (!out.empty() && !(out.back().back() == start)) out.back().push_back(start);
        cur = start;
        out.push_back({start});
        break;
    }
  }
  std::erase_if(out, [](const std::vector<Point>& poly) { return poly.size() < 2; });
  return out;
}

Rect Path::bounds() const {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  auto take = [&](Point p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    any = true;
  };
  for (const auto& poly : flattened(0.01))
    for (Point p : poly) take(p);
  if (!any) {
    for (const Element& e : elements_)
      if (e.op == Op::move) take(e.p[0]);
  }
  if (!any) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Path::contains(Point p, FillRule rule) const {
  int winding = 0, crossings = 0;
  for (const auto& poly : flattened(0.05)) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      Point a = poly[i], b = poly[(i + 1) % n];  // every subpath counts as closed for filling
      if ((a.y <= p.y) != (b.y <= p.y)) {
        double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) {
          ++crossings;
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
  }
  return rule == FillRule::evenOdd ? (crossings % 2) == 1 : winding != 0;
}

Path Path::transformed(const AffineTransform& t) const {
  Path out = *this;
  for (Element& e : out.elements_)
    for (Point& q : e.p) q = t.apply(q);
  out.subpathStart_ = t.apply(subpathStart_);
  return out;
}

double Path::length() const {
  double total = 0;
  for (const Segment& s : segmentsOf(elements_)) total += segmentLength(s);
  return total;
}

Path Path::trimmed(double f0, double f1) const {
  f0 = std::clamp(f0, 0.0, 1.0);
  f1 = std::clamp(f1, 0.0, 1.0);
  Path out;
  if (f0 >= f1) return out;
  std::vector<Segment> segs = segmentsOf(elements_);
  std::vector<double> lens(segs.size());
  double total = 0;
  for (size_t i = 0; i < segs.size(); ++i) total += (lens[i] = segmentLength(segs[i]));
  if (total <= 0) return out;
  if (f0 <= 0 && f1 >= 1) return *this;
  double from = f0 * total, to = f1 * total, at = 0;
  bool open = false;
  for (size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    double s0 = at, s1 = at + lens[i];
    at = s1;
    if (s.startsSubpath) open = false;
    if (s1 <= from || s0 >= to || lens[i] <= 0) continue;
    double a = std::max(from, s0) - s0, b = std::min(to, s1) - s0;
    if (!s.curve) {
      Point pa = lerp(s.p[0], s.p[1], a / lens[i]), pb = lerp(s.p[0], s.p[1], b / lens[i]);
      if (!open) out.moveTo(pa);
      out.lineTo(pb);
    } else {
      std::vector<double> table = lengthTable(s.p, kTableSteps);
      double t0 = paramAtLength(table, a), t1 = paramAtLength(table, b);
      Point part[4];
      cubicPart(s.p, t0, t1, part);
      if (!open) out.moveTo(part[0]);
      out.cubicTo(part[1], part[2], part[3]);
    }
    open = true;
  }
  return out;
}

void Path::addToCairo(cairo_t* cr) const {
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::move:
        cairo_move_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Op::line:
        cairo_line_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Op::cubic:
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        break;
      case Op::close:
        cairo_close_path(cr);
        break;
    }
  }
}

bool operator==(const Path& a, const Path& b) {
  if (a.elements_.size() != b.elements_.size()) return false;
  for (size_t i = 0; i < a.elements_.size(); ++i) {
    const auto& x = a.elements_[i];
    const auto& y = b.elements_[i];
    if (x.op != y.op) return false;
    int n = x.op == Path::Op::cubic ? 3 : (x.op == Path::Op::close ? 0 : 1);
    for (int k = 0; k < n; ++k)
      if (!(x.p[k] == y.p[k])) return false;
  }
  return true;
}

}  // namespace gfx
