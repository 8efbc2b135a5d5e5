ardour {
	["type"]    = "dsp",
	name        = "TWL Test Tone",
	category    = "Utility",
	license     = "GPL-3",
	author      = "Tarnwell",
	description = [[A 1 kHz sine at half full scale on every channel, replacing the input]]
}

-- The test measures the envelope in windows of one tone period: the tone
-- must be exact and continuous, so the phase counts samples from the start.
local rate = 48000
local sample = 0

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (sampleRate)
	rate = sampleRate
end

function dsp_run (ins, outs, n)
	for c = 1, #outs do
		local out = outs[c]:array ()
		for s = 1, n do
			out[s] = 0.5 * math.sin (2 * math.pi * 1000 * (sample + s - 1) / rate)
		end
	end
	sample = sample + n
end
