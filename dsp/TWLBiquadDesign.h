#pragma once

// Filter designs as second-order sections. Each section record is six doubles
// {b0, b1, b2, a0, a1, a2} for H(z) = (b0 + b1 z^-1 + b2 z^-2) /
// (a0 + a1 z^-1 + a2 z^-2), not normalised: the caller divides by a0.
enum TWLBiquadType
{
    ButterworthLowPass = 0,   // order, gainDb (resonance); floor(n/2) sections + 1 when n is odd
    ButterworthHighPass = 1,  // as ButterworthLowPass
    LinkwitzRileyLowPass = 2, // order 2: one section; else twice Butterworth order n/2
    LinkwitzRileyHighPass = 3,
    LowShelf = 4,             // gainDb, q as shelf slope
    HighShelf = 5,
    Peak = 6,                 // gainDb, q
    BandPassWithGain = 7,     // gainDb, q; frequency not limited
    FirstOrderAllPass = 8,    // frequency only; -1 at 0 Hz, +1 at Nyquist
    Gain = 9,                 // gainDb
    SecondOrderLowPass = 10,  // q
    SecondOrderHighPass = 11, // q
    Notch = 12                // q
};

// Writes the sections of a design into the array *sections (six doubles per
// section, room for the count the type gives) and returns their number; any
// other type code gives none. Where the type says so, the frequency is first
// limited to 0.99 x the Nyquist frequency. With invert, b0, b1 and b2 of the
// first record are negated (the whole cascade's polarity), even when no
// section was written. Parameters are not validated: frequency 0 or q 0 give
// infinite or not-a-number coefficients.
unsigned designBiquadCascade(double** sections, unsigned type, bool invert, double sampleRate, double frequency,
                             double gainDb, double q, double order);
