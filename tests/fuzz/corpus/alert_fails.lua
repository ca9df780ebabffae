_ALERT = function() error("again") end
error("boom", 0)
