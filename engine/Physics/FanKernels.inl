// The fan's vector kernels, written once over the lanes L of engine/Physics/Lanes.h. Included
// by FanKernels.cpp only, once per width: in namespace fan4 for Lanes<4> (baseline x86-64), and
// in namespace fan8 between SHARD_LANES_AVX2_BEGIN and SHARD_LANES_AVX2_END for Lanes<8>. Each
// kernel does, lane by lane, the operations of its scalar reference in FanKernels.cpp in the
// same order, so each gives the same bits as that reference. No include guard, no includes:
// everything it needs is included before it.

// Lane k gets ray i + k's direction as given.
template <class L>
SHARD_HOT_LOOP_BODY void LoadRays(const CommandRays& rays, size_t i, typename L::F& x,
                                  typename L::F& y, typename L::F& z) {
  // Each direction with the distance after it as the fourth float.
  static_assert(offsetof(RaycastCommand, Direction) + 16 <= sizeof(RaycastCommand));
  L::LoadStrided3(&rays.Commands[i].Direction.x, sizeof(RaycastCommand), x, y, z);
}
template <class L>
SHARD_HOT_LOOP_BODY void LoadRays(const FlatRays& rays, size_t i, typename L::F& x,
                                  typename L::F& y, typename L::F& z) {
  x = L::Load(rays.DirX + i);
  y = L::Zero();
  z = L::Load(rays.DirZ + i);
}

// PrepareFanRays over whole groups of L::kCount rays from slot i on: writes the rays' slots in
// the scratch, adds what the groups show to `sum` (which holds what the slots before i showed)
// and returns the slot after the last group.
template <class L, class Rays>
SHARD_HOT_LOOP_BODY size_t PrepareRayGroups(const Rays& source, FanScratch& s, size_t i,
                                            FanRaySummary& sum) {
  using F = typename L::F;
  using I = typename L::I;
  constexpr size_t kLanes = size_t(L::kCount);
  // A copy of its own: through the reference, every store to the scratch would make the loop
  // load the rays' pointers again.
  const Rays rays = source;
  const size_t n = rays.Count();
  const F zero = L::Zero();
  const F one = L::Set(1.0f);
  const F infinity = L::Set(kInfinity);
  const F signBit = L::Set(-0.0f);
  const I top = L::SetI(kFanBins - 1);
  // Running bounds over the binned lanes, from what the slots before showed.
  I lowest = L::SetI(sum.MinBin);
  I highest = L::SetI(sum.MaxBin);
  // Per lane: valid rays, steps up and down from the slot before, the slot of the last of each
  // (-1: none), and whether any ray is sloped or vertical.
  I validCount = L::SetI(0);
  I rises = L::SetI(0);
  I falls = L::SetI(0);
  I lastRise = L::SetI(-1);
  I lastFall = L::SetI(-1);
  I slots = L::AddI(L::Iota(), L::SetI(int32_t(i)));
  F sloped = zero;
  F verticals = zero;
  // The previous slot's bin in the last lane (none before slot 0: lane 0 of the first group is
  // not compared).
  I previous = L::SetI(i > 0 ? s.RayBin[i - 1] : 0);
  // The scratch's arrays, read once: through the vectors the compiler reloads their storage
  // from the thread's scratch after every store.
  float* const dirX = s.DirX.data();
  float* const dirY = s.DirY.data();
  float* const dirZ = s.DirZ.data();
  float* const invXs = s.InvX.data();
  float* const invYs = s.InvY.data();
  float* const invZs = s.InvZ.data();
  int* const rayBins = s.RayBin.data();
  for (; i + kLanes <= n; i += kLanes) {
    F x, y, z;
    LoadRays<L>(rays, i, x, y, z);
    // A flat ray's y terms are +0, and x * x + +0 is x * x: the length is the same either way.
    const F xxyy = Rays::kFlat ? L::Mul(x, x) : L::Add(L::Mul(x, x), L::Mul(y, y));
    const F len = L::Sqrt(L::Add(xxyy, L::Mul(z, z)));
    const F valid = L::And(L::Gt(len, zero), L::Lt(len, infinity));
    const F scale = L::Div(one, len);
    x = L::Mul(x, scale);
    z = L::Mul(z, scale);
    L::Store(dirX + i, x);
    L::Store(dirZ + i, z);
    L::Store(invXs + i, L::Div(one, x));
    L::Store(invZs + i, L::Div(one, z));
    F slopedNow;
    if constexpr (Rays::kFlat) {
      // y * scale is +0 but where the scale overflowed (a length below the smallest normal),
      // which makes y NaN and the ray sloped; the flat cast never reads y or 1 / y.
      slopedNow = L::Eq(scale, infinity);
    } else {
      y = L::Mul(y, scale);
      L::Store(dirY + i, y);
      // Flat rays, the usual ones, have a zero y: 1 / +-0 is +-infinity without the division.
      const F invY = L::MoveMask(L::Eq(y, zero)) == L::kAllSet ? L::Or(L::And(y, signBit), infinity)
                                                               : L::Div(one, y);
      L::Store(invYs + i, invY);
      slopedNow = L::Neq(L::AndNot(signBit, invY), infinity);
    }
    // PseudoAngle's four quadrants, each with its own numerator and offset.
    const F sumXZ = L::Add(L::AndNot(signBit, x), L::AndNot(signBit, z));
    const F xUp = L::Ge(x, zero);
    const F zUp = L::Ge(z, zero);
    const F q = L::Div(L::Select(L::Xor(xUp, zUp), x, z), sumXZ);
    const F upper = L::Select(xUp, q, L::Sub(one, q));
    const F lower = L::Select(xUp, L::Add(L::Set(3.0f), q), L::Sub(L::Set(2.0f), q));
    const F angle = L::Select(zUp, upper, lower);
    // The angle is never negative, and NaN only where the lane is replaced below; it reaches 4
    // only by rounding.
    const I bin = L::MinI(L::Truncate(L::Mul(angle, L::Set(kBinScale))), top);
    // A flat ray of some length has an x or a z of at least 1 / sqrt(2) once scaled (or it is
    // sloped, above): never vertical.
    const F vertical = Rays::kFlat ? zero : L::And(L::Eq(x, zero), L::Eq(z, zero));
    const I validI = L::AsI(valid);
    const I binned = L::AsI(Rays::kFlat ? valid : L::AndNot(vertical, valid));
    // -1 for a valid ray without a bin (vertical), -2 for an invalid one.
    const I rayBin = L::SelectI(binned, bin, L::SubI(L::SetI(-2), validI));
    L::StoreI(rayBins + i, rayBin);
    const I before = L::ShiftIn(previous, rayBin);
    const I compared = i == 0 ? L::AllButFirst() : L::SetI(-1);
    const I rise = L::AndI(L::GtI(rayBin, before), compared);
    const I fall = L::AndI(L::GtI(before, rayBin), compared);
    // Counts go up by subtracting the all-ones lanes of the masks.
    rises = L::SubI(rises, rise);
    falls = L::SubI(falls, fall);
    lastRise = L::SelectI(rise, slots, lastRise);
    lastFall = L::SelectI(fall, slots, lastFall);
    previous = rayBin;
    lowest = L::MinI(lowest, L::SelectI(binned, bin, lowest));
    highest = L::MaxI(highest, L::SelectI(binned, bin, highest));
    validCount = L::SubI(validCount, validI);
    sloped = L::Or(sloped, L::And(valid, slopedNow));
    if constexpr (!Rays::kFlat) verticals = L::Or(verticals, L::And(valid, vertical));
    slots = L::AddI(slots, L::SetI(int32_t(kLanes)));
  }
  int lanes[kLaneRows][kLanes];
  L::StoreI(lanes[kLowest], lowest);
  L::StoreI(lanes[kHighest], highest);
  L::StoreI(lanes[kValid], validCount);
  L::StoreI(lanes[kRises], rises);
  L::StoreI(lanes[kFalls], falls);
  L::StoreI(lanes[kLastRise], lastRise);
  L::StoreI(lanes[kLastFall], lastFall);
  FoldLanes(lanes, sum);
  sum.AnySloped = sum.AnySloped || L::MoveMask(sloped) != 0;
  sum.AnyVertical = sum.AnyVertical || L::MoveMask(verticals) != 0;
  return i;
}

// PrepareFanRays on kWidth lanes from slot 0: the slots it prepared, and what they show in `sum`.
template <class Rays>
size_t PrepareRays(const Rays& rays, FanScratch& s, FanRaySummary& sum) {
  size_t i = PrepareRayGroups<Lanes<kWidth>>(rays, s, 0, sum);
  // What whole groups of eight leave, four at a time.
  if constexpr (kWidth > 4) i = PrepareRayGroups<Lanes<4>>(rays, s, i, sum);
  return i;
}

// WriteFlatHits over whole groups of L::kCount rays from slot i on; returns the slot after the
// last group. A hit's first 32 bytes (point, normal, distance and the padding after it) are put
// together in registers and stored whole; a miss is all zeros, as RaycastHit{}.
template <class L>
SHARD_HOT_LOOP_BODY size_t WriteHitGroups(const FanScratch& s, size_t i, size_t n, const Vec3& o,
                                          RaycastHit* out) {
  using F = typename L::F;
  using I = typename L::I;
  constexpr size_t kLanes = size_t(L::kCount);
  static_assert(offsetof(RaycastHit, Point) == 0 && offsetof(RaycastHit, Normal) == 12 &&
                offsetof(RaycastHit, Distance) == 24 && offsetof(RaycastHit, Collider) == 32 &&
                sizeof(RaycastHit) == 40);
  const F zero = L::Zero();
  const F minusOne = L::Set(-1.0f);
  const F plusOne = L::Set(1.0f);
  const F ox = L::Set(o.x), oy = L::Set(o.y), oz = L::Set(o.z);
  const I noHit = L::SetI(-1);
  Collider* const* colliders = s.Colliders.data();
  // Read once: every hit stored would otherwise reload the arrays' storage from the scratch.
  const float* const bestT = s.BestT.data();
  const uint32_t* const bestId = s.BestId.data();
  const int32_t* const bestCand = s.BestCand.data();
  const int32_t* const bestAlongZ = s.BestAlongZ.data();
  const float* const dirX = s.DirX.data();
  const float* const dirY = s.DirY.data();
  const float* const dirZ = s.DirZ.data();
  const float* const invX = s.InvX.data();
  const float* const invZ = s.InvZ.data();
  for (; i + kLanes <= n; i += kLanes) {
    const F bt = L::Load(bestT + i);
    const F found = L::AsF(L::XorI(L::EqI(L::LoadI(bestId + i), noHit), noHit));
    const F signX = L::Select(L::Gt(L::Load(invX + i), zero), minusOne, plusOne);
    const F signZ = L::Select(L::Gt(L::Load(invZ + i), zero), minusOne, plusOne);
    const F alongZ = L::AsF(L::LoadI(bestAlongZ + i));
    // Rows of fields, stored as rows of hits.
    const F rows[8] = {L::And(found, L::Add(ox, L::Mul(L::Load(dirX + i), bt))),
                       L::And(found, L::Add(oy, L::Mul(L::Load(dirY + i), bt))),
                       L::And(found, L::Add(oz, L::Mul(L::Load(dirZ + i), bt))),
                       L::And(found, L::AndNot(alongZ, signX)),
                       zero,
                       L::And(found, L::And(alongZ, signZ)),
                       L::And(found, bt),
                       zero};
    L::StoreColumns8(rows, reinterpret_cast<float*>(out + i), sizeof(RaycastHit));
    // Entry 0 of the table is no collider, for the misses.
    int32_t candPlusOne[kLanes];
    L::StoreI(candPlusOne, L::AndI(L::AsI(found), L::SubI(L::LoadI(bestCand + i), noHit)));
    for (size_t k = 0; k < kLanes; ++k) out[i + k].Collider = colliders[size_t(candPlusOne[k])];
  }
  return i;
}

// WriteFlatEnds over whole groups of L::kCount rays from slot i on; returns the slot after the
// last group.
template <class L>
SHARD_HOT_LOOP_BODY size_t WriteEndGroups(const FanScratch& s, const FlatRays& rays, size_t i,
                                          float* endX, float* endY, float* endZ) {
  using F = typename L::F;
  using I = typename L::I;
  constexpr size_t kLanes = size_t(L::kCount);
  const size_t n = rays.N;
  const F zero = L::Zero();
  const F ox = L::Set(rays.Origin.x), oy = L::Set(rays.Origin.y), oz = L::Set(rays.Origin.z);
  const F length = L::Set(rays.Distance);
  const I noHit = L::SetI(-1);
  const float* const bestT = s.BestT.data();
  const uint32_t* const bestId = s.BestId.data();
  const float* const dirX = s.DirX.data();
  const float* const dirZ = s.DirZ.data();
  // A miss's end does not depend on the ray but through its direction's x and z.
  const F missY = L::Add(oy, L::Mul(zero, length));
  // With a finite length, 0 * length and 0 * t are zeros of either sign, and a zero added to the
  // origin's y gives that y unless it is -0 itself: then every end has the same y.
  const bool sameY =
      std::isfinite(rays.Distance) && !(rays.Origin.y == 0.0f && std::signbit(rays.Origin.y));
  for (; i + kLanes <= n; i += kLanes) {
    const F bt = L::Load(bestT + i);
    const F miss = L::AsF(L::EqI(L::LoadI(bestId + i), noHit));
    const F hx = L::Add(ox, L::Mul(L::Load(dirX + i), bt));
    const F hz = L::Add(oz, L::Mul(L::Load(dirZ + i), bt));
    const F mx = L::Add(ox, L::Mul(L::Load(rays.DirX + i), length));
    const F mz = L::Add(oz, L::Mul(L::Load(rays.DirZ + i), length));
    L::Store(endX + i, L::Select(miss, mx, hx));
    L::Store(endY + i, sameY ? missY : L::Select(miss, missY, L::Add(oy, L::Mul(zero, bt))));
    L::Store(endZ + i, L::Select(miss, mz, hz));
  }
  return i;
}

// WriteFlatHits and WriteFlatEnds on kWidth lanes from slot 0: the slots written.
size_t WriteHits(const FanScratch& s, size_t n, const Vec3& o, RaycastHit* out) {
  size_t i = WriteHitGroups<Lanes<kWidth>>(s, 0, n, o, out);
  if constexpr (kWidth > 4) i = WriteHitGroups<Lanes<4>>(s, i, n, o, out);
  return i;
}
size_t WriteEnds(const FanScratch& s, const FlatRays& rays, float* endX, float* endY, float* endZ) {
  size_t i = WriteEndGroups<Lanes<kWidth>>(s, rays, 0, endX, endY, endZ);
  if constexpr (kWidth > 4) i = WriteEndGroups<Lanes<4>>(s, rays, i, endX, endY, endZ);
  return i;
}

// CastFlatFan's cast over the lanes: each flat candidate against the rays of its bins,
// kCount at a time; the padding lanes meet nothing. Lane by lane the scalar reference's test.
template <class L>
SHARD_HOT_LOOP_BODY void CastFlatGroups(FanScratch& s, size_t n, const RayOrder& source,
                                        float reach) {
  // A copy of its own, kept in registers: the stores to the scratch's ints could otherwise
  // change it, as far as the compiler knows, and every search would load it again.
  const RayOrder order = source;
  using F = typename L::F;
  using I = typename L::I;
  constexpr size_t kLanes = size_t(L::kCount);
  const size_t padded = (n + kLanes - 1) & ~(kLanes - 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Padding lanes meet nothing: a NaN step wins no slab.
  for (size_t i = n; i < padded; ++i) s.InvX[i] = s.InvZ[i] = nan;
  float* const bestT = s.BestT.data();
  uint32_t* const bestId = s.BestId.data();
  int32_t* const bestCand = s.BestCand.data();
  int32_t* const bestAlongZ = s.BestAlongZ.data();
  const float* const invX = s.InvX.data();
  const float* const invZ = s.InvZ.data();
  // Both in one pass: on its own the ids' fill is a byte-wise memset.
  for (size_t i = 0; i < padded; i += kLanes) {
    L::Store(bestT + i, L::Set(reach));
    L::StoreI(bestId + i, L::SetI(int32_t(kNoHit)));
  }
  // Which shape and face won is read only where a shape did.
  // Shape ci's collider at ci + 1, no collider at 0.
  s.Colliders.resize(s.Cands.size() + 1);
  s.Colliders[0] = nullptr;

  const F minusInf = L::Set(-kInfinity);
  const F plusInf = L::Set(kInfinity);
  const F zero = L::Zero();
  const F marginBase = L::Set(1e-3f);
  const F marginScale = L::Set(1e-5f);
  const I idBias = L::SetI(int32_t(0x80000000u));
  for (size_t ci = 0; ci < s.Cands.size(); ++ci) {
    const FanCandidate& c = s.Cands[ci];
    s.Colliders[ci + 1] = c.Rec->Collider;
    if (c.Entry.Test != FanTest::Flat) continue;  // flat rays pass above or below it
    const F nearDist = L::Set(c.Entry.NearDist);
    const F loX = L::Set(c.Entry.LoX), hiX = L::Set(c.Entry.HiX);
    const F loZ = L::Set(c.Entry.LoZ), hiZ = L::Set(c.Entry.HiZ);
    const I id = L::SetI(int32_t(c.Entry.Id));
    const I idBiased = L::XorI(id, idBias);
    const I cand = L::SetI(int32_t(ci));
    RayRuns runs;
    order.Runs(c, runs);
    for (int run = 0; run < runs.Count; ++run) {
      // Slots [a, b) in whole groups: the extra rays are tested for nothing.
      const size_t b = std::min((runs.End[run] + kLanes - 1) & ~(kLanes - 1), padded);
      for (size_t r = runs.Start[run] & ~(kLanes - 1); r < b; r += kLanes) {
        const F bt = L::Load(bestT + r);
        const F stop = L::Add(bt, L::Add(marginBase, L::Mul(marginScale, bt)));
        if (L::MoveMask(L::Le(nearDist, stop)) == 0) continue;
        const F ix = L::Load(invX + r);
        const F iz = L::Load(invZ + r);
        F t1 = L::Mul(loX, ix);
        F t2 = L::Mul(hiX, ix);
        F lo = L::Min(t1, t2);
        F hi = L::Max(t2, t1);
        const F xWins = L::Gt(lo, minusInf);
        F tn = L::Max(lo, minusInf);
        F tf = L::Min(hi, plusInf);
        t1 = L::Mul(loZ, iz);
        t2 = L::Mul(hiZ, iz);
        lo = L::Min(t1, t2);
        hi = L::Max(t2, t1);
        const F zWins = L::Gt(lo, tn);
        tn = L::Max(lo, tn);
        tf = L::Min(hi, tf);
        const F hit = L::And(L::And(L::Le(tn, tf), L::Ge(tn, zero)), L::Or(xWins, zWins));
        const I bi = L::LoadI(bestId + r);
        const F idLess = L::AsF(L::GtI(L::XorI(bi, idBias), idBiased));
        const F better = L::And(hit, L::Or(L::Lt(tn, bt), L::And(L::Eq(tn, bt), idLess)));
        if (L::MoveMask(better) == 0) continue;
        const I m = L::AsI(better);
        L::Store(bestT + r, L::Select(better, tn, bt));
        L::StoreI(bestId + r, L::SelectI(m, id, bi));
        L::StoreI(bestCand + r, L::SelectI(m, cand, L::LoadI(bestCand + r)));
        L::StoreI(bestAlongZ + r, L::SelectI(m, L::AsI(zWins), L::LoadI(bestAlongZ + r)));
      }
    }
  }
}

// CastFlatFan's cast on kWidth lanes.
void CastFlat(FanScratch& s, size_t n, const RayOrder& order, float reach) {
  CastFlatGroups<Lanes<kWidth>>(s, n, order, reach);
}

// FanEnd's scan over whole groups of L::kCount commands from j on (commands[j - 1] in the run):
// a group is nine rows of lanes whose expected bits repeat from group to group, so a group
// that belongs costs nine compares. Returns the first command of the first group that does not
// wholly belong; FanEnd finds the exact end from there.
template <class L>
SHARD_HOT_LOOP_BODY size_t RunEndGroups(std::span<const RaycastCommand> commands, size_t j) {
  using I = typename L::I;
  constexpr size_t kLanes = size_t(L::kCount);
  constexpr size_t kWords = sizeof(RaycastCommand) / 4;  // 9
  static_assert(sizeof(RaycastCommand) == 36);
  const size_t n = commands.size();
  if (j + kLanes > n) return j;
  // Words 3 .. 5 of each command are the direction, which differs from ray to ray.
  static constexpr std::array<int32_t, kLanes* kWords> kIgnored = [] {
    std::array<int32_t, kLanes * kWords> words{};
    for (size_t w = 0; w < words.size(); ++w)
      words[w] = w % kWords >= 3 && w % kWords <= 5 ? -1 : 0;
    return words;
  }();
  RaycastCommand expected[kLanes];
  for (RaycastCommand& e : expected) std::memcpy(&e, &commands[j - 1], sizeof(e));
  I e[kWords], m[kWords];
  for (size_t k = 0; k < kWords; ++k) {
    e[k] = L::LoadI(reinterpret_cast<const char*>(expected) + k * kLanes * 4);
    m[k] = L::LoadI(kIgnored.data() + k * kLanes);
  }
  for (; j + kLanes <= n; j += kLanes) {
    const char* p = reinterpret_cast<const char*>(&commands[j]);
    I all = L::SetI(-1);
    for (size_t k = 0; k < kWords; ++k)
      all = L::AndI(all, L::OrI(L::EqI(L::LoadI(p + k * kLanes * 4), e[k]), m[k]));
    if (L::MoveMask(L::AsF(all)) != L::kAllSet) break;
  }
  return j;
}

// FanEnd's scan on kWidth lanes.
size_t RunEnd(std::span<const RaycastCommand> commands, size_t j) {
  j = RunEndGroups<Lanes<kWidth>>(commands, j);
  if constexpr (kWidth > 4) j = RunEndGroups<Lanes<4>>(commands, j);
  return j;
}
