// The proxies of lines and shapes of the plan.
#include "KtHxmExport/host/KeltoProxies.h"

// Every wrapper of these two proxies hands its own object and one table row to host::Call, which
// checks that SHORT, LONG or float fits the row's result type, makes one call and returns the
// converted value. No value is cached: a getter called twice asks the host twice, and a failing
// call reaches the caller as an exception. Only the row lookup is kept, in a static inside
// host::Row.
LONG ILine::GetBorderColor()
{
    return host::Call<LONG>(*this, host::Row<"ILine", "BorderColor">());
}

SHORT ILine::GetBorderStyle()
{
    return host::Call<SHORT>(*this, host::Row<"ILine", "BorderStyle">());
}

// The member name is a key into the member table, so it has to be spelled exactly as in the
// table's row. A name without a row still compiles, but RequireHostMember throws std::logic_error
// at the first call.
float ILine::GetBorderWitdh()
{
    return host::Call<float>(*this, host::Row<"ILine", "BorderWitdh">());
}

SHORT ILine::GetDrawMode()
{
    return host::Call<SHORT>(*this, host::Row<"ILine", "DrawMode">());
}

float ILine::GetX1()
{
    return host::Call<float>(*this, host::Row<"ILine", "X1">());
}

float ILine::GetX2()
{
    return host::Call<float>(*this, host::Row<"ILine", "X2">());
}

float ILine::GetY1()
{
    return host::Call<float>(*this, host::Row<"ILine", "Y1">());
}

float ILine::GetY2()
{
    return host::Call<float>(*this, host::Row<"ILine", "Y2">());
}

float IShape::GetAngle()
{
    return host::Call<float>(*this, host::Row<"IShape", "Angle">());
}

LONG IShape::GetBackColor()
{
    return host::Call<LONG>(*this, host::Row<"IShape", "BackColor">());
}

SHORT IShape::GetBackStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IShape", "BackStyle">());
}

LONG IShape::GetBorderColor()
{
    return host::Call<LONG>(*this, host::Row<"IShape", "BorderColor">());
}

SHORT IShape::GetBorderStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IShape", "BorderStyle">());
}

float IShape::GetBorderWidth()
{
    return host::Call<float>(*this, host::Row<"IShape", "BorderWidth">());
}

SHORT IShape::GetDrawMode()
{
    return host::Call<SHORT>(*this, host::Row<"IShape", "DrawMode">());
}

LONG IShape::GetFillColor()
{
    return host::Call<LONG>(*this, host::Row<"IShape", "FillColor">());
}

SHORT IShape::GetFillStyle()
{
    return host::Call<SHORT>(*this, host::Row<"IShape", "FillStyle">());
}

float IShape::GetHeight()
{
    return host::Call<float>(*this, host::Row<"IShape", "Height">());
}

float IShape::GetLeft()
{
    return host::Call<float>(*this, host::Row<"IShape", "Left">());
}

// SHORT fits only a row of result type I2. With LONG here, CheckCall would demand an I4 row and
// throw before the host is called on any other.
SHORT IShape::GetShape()
{
    return host::Call<SHORT>(*this, host::Row<"IShape", "Shape">());
}

float IShape::GetTop()
{
    return host::Call<float>(*this, host::Row<"IShape", "Top">());
}

float IShape::GetWidth()
{
    return host::Call<float>(*this, host::Row<"IShape", "Width">());
}
