io.write(os.date("%Y-%m-%d"), os.clock(), os.difftime(os.time(), 0))
width = os.time() % 1000 height = 480
os.exit(1)
