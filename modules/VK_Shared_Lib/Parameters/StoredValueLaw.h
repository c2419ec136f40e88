#pragma once

namespace varnek
{
// A parameter whose stored real values (patch files, host state chunks) follow
// another law than the one hosts convert real values with. Patch files hold each
// value in the linear units of the parameter's range ends, while a host speaking
// real units needs the values the parameter shows: the patch manager reads and
// writes through this law where a parameter has one.
struct StoredValueLaw
{
    virtual ~StoredValueLaw() = default;

    // The value a patch stores for a normalised value, and the normalised value a
    // stored value restores.
    virtual float toStoredValue (float normalised) const = 0;
    virtual float fromStoredValue (float stored) const = 0;
};
}
