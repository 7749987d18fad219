/*
 * Evaluates function trees, works out their admissible positions and ranges, builds their
 * derivatives, and compares positions with a tolerance. A call on a node runs down the tree
 * through the static helpers, which catch empty operands, so that not-a-number travels up through
 * the arithmetic nodes. For a range, the public getter starts with the widest limit and hands it
 * by reference to the virtual calculation, which can only narrow it. A derivative is a new tree
 * that points at the original operands, so a later setter on a shared operand alters both trees.
 * After such a change the derivative has to be built again, because parameters copied into it keep
 * their old values.
 */
#include "ksStandard/KSFkt.h"

#include "ksStandard/KSEps.h"

#include <cmath>
#include <limits>

namespace KSFkt {

namespace {

constexpr double kInf = KS::CKSMath::cINFINITE;

double Eps()
{
    return KS::EpsDouble().AsDouble();
}

// Clones a node given by reference, which may live on the caller's stack, so that the tree owns
// what it holds. The copy covers that one node: later setters on the caller's node are not seen
// here, but changes inside its shared operands are.
FunktionPtr Share(const Funktion& f)
{
    return FunktionPtr(f.Clone());
}

} // namespace

Funktion::~Funktion() = default;

bool Funktion::IstZulaessig(const Stelle& s) const
{
    const double x = s.Wert();
    const double e = Eps();
    // The side needs room: a left-sided position must lie clearly above the lower limit but may
    // touch the upper one, and a right-sided position is the mirror image. At x = kInf the
    // left-sided position passes and the right-sided one fails. Not-a-number fails both
    // comparisons.
    if (s.IstLinkeStelle())
        return x > -kInf + e && x <= kInf + e;
    return x >= -kInf - e && x < kInf - e;
}

double Funktion::ZulaessigMinX() const
{
    double m = -kInf;
    CalcZulaessigMinX(m);
    return m;
}

double Funktion::ZulaessigMaxX() const
{
    double m = kInf;
    CalcZulaessigMaxX(m);
    return m;
}

// Leaves the start value of ZulaessigMinX as it is, so a node class without an override spans the
// full range.
void Funktion::CalcZulaessigMinX(double& m) const
{
    if (-kInf > m)
        m = -kInf;
}

void Funktion::CalcZulaessigMaxX(double& m) const
{
    if (kInf < m)
        m = kInf;
}

double Funktion::WertVon(const FunktionPtr& f, const Stelle& s)
{
    return f ? (*f)(s) : std::numeric_limits<double>::quiet_NaN();
}

bool Funktion::Zulaessig(const FunktionPtr& f, const Stelle& s)
{
    return f && f->IstZulaessig(s);
}

FunktionPtr Funktion::AbleitungVon(const FunktionPtr& f)
{
    // An empty operand stays empty in the derivative, so the derived tree is as visibly incomplete
    // as its source.
    return f ? f->Ableitung() : nullptr;
}

// An empty operand has an empty range: its minimum lies above every maximum.
double Funktion::MinXVon(const FunktionPtr& f)
{
    return f ? f->ZulaessigMinX() : kInf;
}

double Funktion::MaxXVon(const FunktionPtr& f)
{
    // Together with the kInf of MinXVon this makes an inverted range, minimum above maximum, which
    // callers can recognise as empty.
    return f ? f->ZulaessigMaxX() : -kInf;
}

// --- Konstante, X ---

FunktionPtr Konstante::Create()
{
    return std::make_shared<Konstante>();
}

FunktionPtr Konstante::Create(double value)
{
    return std::make_shared<Konstante>(value);
}

FunktionPtr Konstante::Ableitung() const
{
    return Create(0.0);
}

std::unique_ptr<Funktion> Konstante::Clone() const
{
    return std::make_unique<Konstante>(*this);
}

double Konstante::Funktionswert(const Stelle&) const
{
    return m_value;
}

FunktionPtr X::Create()
{
    return std::make_shared<X>();
}

FunktionPtr X::Ableitung() const
{
    return Konstante::Create(1.0);
}

std::unique_ptr<Funktion> X::Clone() const
{
    return std::make_unique<X>(*this);
}

double X::Funktionswert(const Stelle& s) const
{
    return s.Wert();
}

// --- UnaryBase, BinaryBase ---

UnaryBase::UnaryBase() : m_inner(X::Create()) {}

UnaryBase::UnaryBase(FunktionPtr inner) : m_inner(std::move(inner)) {}

UnaryBase::UnaryBase(const Funktion& inner) : m_inner(Share(inner)) {}

FunktionPtr UnaryBase::Ableitung() const
{
    return AbleitungVon(m_inner);
}

double UnaryBase::Funktionswert(const Stelle& s) const
{
    return WertVon(m_inner, s);
}

void UnaryBase::CalcZulaessigMinX(double& m) const
{
    const double bound = MinXVon(m_inner);
    if (bound > m)
        m = bound;
}

void UnaryBase::CalcZulaessigMaxX(double& m) const
{
    const double bound = MaxXVon(m_inner);
    if (bound < m)
        m = bound;
}

BinaryBase::BinaryBase(FunktionPtr left, FunktionPtr right)
    : m_left(std::move(left)), m_right(std::move(right))
{
}

BinaryBase::BinaryBase(const Funktion& left, FunktionPtr right)
    : m_left(Share(left)), m_right(std::move(right))
{
}

BinaryBase::BinaryBase(FunktionPtr left, const Funktion& right)
    : m_left(std::move(left)), m_right(Share(right))
{
}

BinaryBase::BinaryBase(const Funktion& left, const Funktion& right)
    : m_left(Share(left)), m_right(Share(right))
{
}

// The clone is made before the old operand is released, so f may be the current left operand or
// even this node itself; the latter gives a copy with the old operands and no cycle.
void BinaryBase::SetFunktionLinks(const Funktion& f)
{
    m_left = Share(f);
}

void BinaryBase::SetFunktionRechts(const Funktion& f)
{
    m_right = Share(f);
}

bool BinaryBase::IstZulaessig(const Stelle& s) const
{
    return Zulaessig(m_left, s) && Zulaessig(m_right, s);
}

void BinaryBase::CalcZulaessigMinX(double& m) const
{
    // Intersects the operand ranges: the larger lower limit wins, so 0 and 2 give 2. Looping over
    // addresses avoids copying the shared pointers.
    for (const FunktionPtr* f : {&m_left, &m_right}) {
        const double bound = MinXVon(*f);
        if (bound > m)
            m = bound;
    }
}

// The smaller upper limit wins, so 5 and 3 give 3. Operands with disjoint ranges leave the maximum
// below the minimum; no error is raised.
void BinaryBase::CalcZulaessigMaxX(double& m) const
{
    for (const FunktionPtr* f : {&m_left, &m_right}) {
        const double bound = MaxXVon(*f);
        if (bound < m)
            m = bound;
    }
}

// --- The arithmetic nodes ---

FunktionPtr Summe::Ableitung() const
{
    return Summe::Create(AbleitungVon(FktLinks()), AbleitungVon(FktRechts()));
}

double Summe::Funktionswert(const Stelle& s) const
{
    // The local variable fixes the order, left operand before right; inside a single expression
    // C++ would leave it open.
    const double left = WertVon(FktLinks(), s);
    return left + WertVon(FktRechts(), s);
}

FunktionPtr Differenz::Ableitung() const
{
    return Differenz::Create(AbleitungVon(FktLinks()), AbleitungVon(FktRechts()));
}

double Differenz::Funktionswert(const Stelle& s) const
{
    const double left = WertVon(FktLinks(), s);
    return left - WertVon(FktRechts(), s);
}

FunktionPtr Produkt::Ableitung() const
{
    const FunktionPtr& f = FktLinks();
    const FunktionPtr& g = FktRechts();
    // Product rule f'g + fg'. For x times x at 3 this is 1*3 + 3*1 = 6. The plain factors are the
    // original nodes, not copies.
    return Summe::Create(Produkt::Create(AbleitungVon(f), g), Produkt::Create(f, AbleitungVon(g)));
}

double Produkt::Funktionswert(const Stelle& s) const
{
    const double left = WertVon(FktLinks(), s);
    return left * WertVon(FktRechts(), s);
}

bool Quotient::IstZulaessig(const Stelle& s) const
{
    // An empty denominator gives not-a-number, for which this comparison is false; the base test
    // below then refuses it.
    if (std::fabs(WertVon(FktRechts(), s) - 0.0) <= Eps())
        return false;
    return BinaryBase::IstZulaessig(s);
}

FunktionPtr Quotient::Ableitung() const
{
    const FunktionPtr& f = FktLinks();
    const FunktionPtr& g = FktRechts();
    // Quotient rule (f'g - fg') / (g*g). For 1/x at 2 this is (0*2 - 1*1) / 4 = -0.25.
    FunktionPtr numerator = Differenz::Create(Produkt::Create(AbleitungVon(f), g),
                                              Produkt::Create(f, AbleitungVon(g)));
    return Quotient::Create(std::move(numerator), Produkt::Create(g, g));
}

double Quotient::Funktionswert(const Stelle& s) const
{
    const double f = WertVon(FktLinks(), s);
    const double g = WertVon(FktRechts(), s);
    const double e = Eps();
    if (std::fabs(g) > e)
        return f / g;
    // Has to come before the sign choice: not-a-number is not below -e, so it would otherwise come
    // out as kInf.
    if (std::isnan(f) || std::isnan(g))
        return std::numeric_limits<double>::quiet_NaN();
    // The sign follows the numerator alone: -3 over 0 gives -kInf, while 3 over 0 and 0 over 0
    // both give kInf.
    return f < -e ? -kInf : kInf;
}

FunktionPtr Negation::Create(FunktionPtr inner)
{
    return std::make_shared<Negation>(std::move(inner));
}

FunktionPtr Negation::Create(const Funktion& inner)
{
    return std::make_shared<Negation>(inner);
}

FunktionPtr Negation::Ableitung() const
{
    return Negation::Create(AbleitungVon(FktFuerX()));
}

std::unique_ptr<Funktion> Negation::Clone() const
{
    return std::make_unique<Negation>(*this);
}

double Negation::Funktionswert(const Stelle& s) const
{
    return WertVon(FktFuerX(), s) * -1.0;
}

// The operators share their operands, so a + a holds one node twice. Argument-dependent lookup
// finds them from other namespaces, because Funktion is the template argument of the pointer.
FunktionPtr operator+(const FunktionPtr& a, const FunktionPtr& b)
{
    return Summe::Create(a, b);
}

FunktionPtr operator-(const FunktionPtr& a, const FunktionPtr& b)
{
    return Differenz::Create(a, b);
}

FunktionPtr operator*(const FunktionPtr& a, const FunktionPtr& b)
{
    return Produkt::Create(a, b);
}

FunktionPtr operator/(const FunktionPtr& a, const FunktionPtr& b)
{
    return Quotient::Create(a, b);
}

FunktionPtr operator-(const FunktionPtr& a)
{
    return Negation::Create(a);
}

} // namespace KSFkt

namespace KS {

using KSFkt::Stelle;

namespace {

double Eps()
{
    return EpsDouble().AsDouble();
}

// A distance of exactly the tolerance still counts as near. Nearness does not carry over: 0 and
// 0.8e are near, 0.8e and 1.6e too, but 0 and 1.6e are not. Less is therefore no strict weak
// ordering of the kind std::sort and std::map require.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= Eps();
}

} // namespace

bool Equal(const Stelle& a, const Stelle& b)
{
    return Near(a.Wert(), b.Wert()) && a.IstRechteStelle() == b.IstRechteStelle();
}

bool NotEqual(const Stelle& a, const Stelle& b)
{
    return !Equal(a, b);
}

bool Less(const Stelle& a, const Stelle& b)
{
    if (a.Wert() < b.Wert() - Eps())
        return true;
    // Within the tolerance only the sides count, even against the numbers: with a tolerance of
    // 0.01, left-sided 2.005 is less than right-sided 2.000.
    return Near(a.Wert(), b.Wert()) && a.IstLinkeStelle() && b.IstRechteStelle();
}

bool LessEqual(const Stelle& a, const Stelle& b)
{
    return Equal(a, b) || Less(a, b);
}

bool Greater(const Stelle& a, const Stelle& b)
{
    if (a.Wert() > b.Wert() + Eps())
        return true;
    return Near(a.Wert(), b.Wert()) && a.IstRechteStelle() && b.IstLinkeStelle();
}

bool GreaterEqual(const Stelle& a, const Stelle& b)
{
    return Equal(a, b) || Greater(a, b);
}

// Not exclusive with Less and Greater: a left-sided position at 2 is both Equal to 2 and Less than
// 2, so the order of tests in an if chain matters.
bool Equal(const Stelle& a, double v)
{
    return Near(a.Wert(), v);
}

bool NotEqual(const Stelle& a, double v)
{
    return !Near(a.Wert(), v);
}

bool Less(const Stelle& a, double v)
{
    return a.Wert() < v - Eps() || (Near(a.Wert(), v) && a.IstLinkeStelle());
}

// Ignores the side when near, so a right-sided position at 2 satisfies this and Greater against 2
// alike; neither can replace the negation of the other.
bool LessEqual(const Stelle& a, double v)
{
    return Near(a.Wert(), v) || a.Wert() < v - Eps();
}

bool Greater(const Stelle& a, double v)
{
    return a.Wert() > v + Eps() || (Near(a.Wert(), v) && a.IstRechteStelle());
}

bool GreaterEqual(const Stelle& a, double v)
{
    return Near(a.Wert(), v) || a.Wert() > v + Eps();
}

bool Equal(double v, const Stelle& b)
{
    return Near(v, b.Wert());
}

bool NotEqual(double v, const Stelle& b)
{
    return !Near(v, b.Wert());
}

// Mirrors Greater(b, v): at the same abscissa the number comes before a right-sided position.
bool Less(double v, const Stelle& b)
{
    return v < b.Wert() - Eps() || (Near(v, b.Wert()) && b.IstRechteStelle());
}

bool LessEqual(double v, const Stelle& b)
{
    return Near(v, b.Wert()) || v < b.Wert() - Eps();
}

bool Greater(double v, const Stelle& b)
{
    return v > b.Wert() + Eps() || (Near(v, b.Wert()) && b.IstLinkeStelle());
}

bool GreaterEqual(double v, const Stelle& b)
{
    return Near(v, b.Wert()) || v > b.Wert() + Eps();
}

} // namespace KS
