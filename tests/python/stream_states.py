"""States of the generator's xoshiro256** stream that reach a raw value the
colour draw rejects (one of the 4 values at or above 2^64 - 4) at a chosen
step: the step run backwards from a state whose next value is 2^64 - 1. Such
values come once in about 2^62 draws, so tests make them."""

MASK = (1 << 64) - 1


def rotate_right(value, bits):
    return ((value >> bits) | (value << (64 - bits))) & MASK


def previous_state(state):
    """The state one step before `state`: xoshiro256**'s step undone."""
    a0, a1, a2, a3 = state
    s3_xor_s1 = rotate_right(a3, 45)
    s0 = a0 ^ s3_xor_s1
    mixed = a1 ^ a2  # s1 ^ (s1 << 17)
    s1 = (mixed ^ (mixed << 17) ^ (mixed << 34) ^ (mixed << 51)) & MASK
    s2 = a2 ^ s0 ^ ((s1 << 17) & MASK)
    return (s0, s1, s2, s3_xor_s1 ^ s1)


def state_rejecting_draw(step, words=(1, 2, 3)):
    """A state whose raw value number `step` (from 0) is 2^64 - 1."""
    # The raw value is rotl(s1 * 5, 7) * 9: undone with the inverses of 9 and 5.
    s1 = pow(5, -1, 1 << 64) * rotate_right(pow(9, -1, 1 << 64) * MASK & MASK, 7) & MASK
    state = (words[0], s1, words[1], words[2])
    for _ in range(step):
        state = previous_state(state)
    return state
