#pragma once

// One in-place step of a table of floating linear congruential generators:
// x = modulus x frac(inverseModulus x (x multiplier + increment)) for n values,
// in one pass of the selected kernel variant. The states are those of
// vsMulsAdd, vsMul, vFrac and vsMul run one after the other on that variant,
// bit for bit. Allocates, locks and checks nothing.
void TWLLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,
                unsigned int n);
