#pragma once

// e to the power x by its power series, in float, summed until a term adds no
// more than 2^-23; a negative x as e^(x + 1) / e, step by step, so that the
// series only ever sums positive terms. Animation records and the sketch host
// take their e^-5 from here so that every follower shares the same constant.
float seriesExp(float x);
