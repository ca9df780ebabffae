local f = assert(load("width = ... height = select(2, ...)", "=chunk", "t", _ENV))
f(300, "200")
background = load("return {r = 1, g = 2, b = 3}")()
print(load(string.dump(f)))
